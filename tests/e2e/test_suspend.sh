#!/usr/bin/env bash
# The suspend character and the job's place, in tmux, under an interactive dash with job control
# (which leaves the terminal's modes alone, so that what it finds is what the program left). The
# suspend character is the one of the terminal's modes: with `stty susp ^X` Ctrl-X stops the
# program and Ctrl-Z is a key; with `stty susp undef` or `stty -isig` Ctrl-Z is a key as any
# other (a bell at the menu, a character in the line). With SIGTSTP ignored, Ctrl-Z does nothing.
# Sent to the background (`bg`), the program stops again before it draws on the shell's screen;
# started in the background, it stops before it changes the terminal. `fg` brings it back each
# time.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

CTRL_Z_GLYPH=$'\u2192'  # code page 437's glyph of byte 26, as the line editor shows it

# A pane whose shell is an interactive dash, MODES (for stty) set, its modes and the pane's kept,
# the output recorded; then COMMAND (the program, by default), and its title screen unless the
# command runs it in the background.
start_under_job_control() {
  local modes=$1 command=${2:-'./quarrymark; echo "EXIT=$?"'}
  e2e_open_pane 80 25 || return 1
  e2e_record_output
  e2e_exec_dash || return 1
  e2e_shell "${modes:+stty $modes; }stty -a > stty.before; echo job shell marker"
  e2e_wait_match '^job shell marker' || return 1
  E2E_MODES_BEFORE=$(e2e_pane_modes)
  e2e_shell "$command"
  [[ $command == *'&' ]] && return 0
  e2e_wait_title_screen && e2e_find_program
}


# The shell, after the program stopped: its screen, `stty -a` as before, the pane's modes.
expect_clean_shell() {
  e2e_shell 'stty -a > stty.stopped; echo STOPPED SHELL OK'
  e2e_wait_match '^STOPPED SHELL OK *$' || return 1
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.stopped"
  e2e_expect_pane_modes_kept
  e2e_screen_matches '^job shell marker' || e2e_fail "the shell's screen is not back"
  e2e_screen_matches "$E2E_PROMPT" && e2e_fail "the program's screen shows on the shell's"
  ((E2E_CHECK_FAILED == 0)) || e2e_dump_screen
  ((E2E_CHECK_FAILED == 0))
}

stopped() {
  e2e_process_stopped "$E2E_PID"
}

wait_stopped() {
  e2e_until "$E2E_TIMEOUT" stopped && return 0
  e2e_fail "the program did not stop: it is at '$(cat "/proc/$E2E_PID/syscall" 2>&1)'"
  e2e_dump_screen
  return 1
}

# Under MODES, Ctrl-Z is a key: a bell at the menu, its glyph in the line. STOP_KEY (if not
# none) stops the program at the menu, and `fg` brings it back.
check_suspend_character() {
  local modes=$1 stop_key=$2 command='./quarrymark; echo "EXIT=$?"'
  [[ $stop_key != none ]] && command=./quarrymark
  start_under_job_control "$modes" "$command" || return 1
  e2e_settle_after e2e_keys C-z || return 1
  e2e_wait_bells 1 || return 1
  stopped && { e2e_fail "Ctrl-Z stopped the program"; return 1; }
  if [[ $stop_key != none ]]; then
    e2e_keys "$stop_key"
    wait_stopped || return 1
    expect_clean_shell || return 1
    e2e_shell 'fg; echo "EXIT=$?"'
    e2e_wait_title_screen || return 1
  fi
  e2e_open_prompt || return 1
  e2e_type A
  e2e_keys C-z
  e2e_type B
  e2e_wait_line "A${CTRL_Z_GLYPH}B" || return 1
  leave_prompt_and_quit
}

# From the prompt: a search of the empty log, a key, the title screen, and 3 quits with status 0,
# the terminal's modes as before.
leave_prompt_and_quit() {
  e2e_keys Escape
  e2e_wait_line '' || return 1
  e2e_type X
  e2e_keys Enter
  e2e_wait_idle || return 1
  e2e_keys Space
  e2e_wait_title_screen || return 1
  e2e_quit 3 || return 1
  e2e_shell 'stty -a > stty.after'
  e2e_until "$E2E_TIMEOUT" test -s "$E2E_DIR/stty.after" || return 1
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
}

# With SIGTSTP ignored when the program starts, Ctrl-Z stops nothing and is no key: the program
# takes it and goes on, with no bell and without giving the terminal back.
check_suspend_ignored() {
  start_under_job_control '' "trap '' TSTP; ./quarrymark; echo \"EXIT=\$?\"" || return 1
  e2e_settle_after e2e_keys C-z || return 1
  stopped && { e2e_fail "the program stopped"; return 1; }
  e2e_wait_title_screen || return 1
  e2e_quit 3 || return 1
  (($(e2e_bell_count) == 0)) || e2e_fail "Ctrl-Z rang the bell"
  local leaves
  leaves=$(grep -cF -- $'\e[?1049l' "$E2E_DIR/pane.raw")
  ((leaves == 1)) || e2e_fail "the terminal was given back $leaves times, not only at the quit"
  ((E2E_CHECK_FAILED == 0))
}

# Whether the program is stopped and has gone to sleep since it had slept SINCE times: a new
# stop, not the one before.
stopped_again() {
  stopped && [[ $(e2e_sleeps_of "$E2E_PID") != "$1" ]]
}

# Ctrl-Z in the line editor, then `bg`: the program stops again before it writes anything to the
# shell's terminal; `fg` brings its screen back exactly, and the edited line goes on.
check_background() {
  start_under_job_control '' ./quarrymark || return 1
  e2e_open_prompt || return 1
  e2e_type NEEDLE
  e2e_wait_line NEEDLE || return 1
  e2e_keep_screen || return 1
  e2e_keys C-z
  wait_stopped || return 1
  e2e_wait_match 'Stopped' || return 1
  local since
  since=$(e2e_sleeps_of "$E2E_PID") || return 1
  e2e_shell 'bg'
  e2e_until "$E2E_TIMEOUT" stopped_again "$since" ||
    { e2e_fail "the program did not stop again in the background"; e2e_dump_screen; return 1; }
  expect_clean_shell || return 1
  e2e_shell 'fg; echo "EXIT=$?"'
  e2e_wait_kept_screen "after bg and fg" || return 1
  e2e_type .ZIP
  e2e_wait_line NEEDLE.ZIP || return 1
  leave_prompt_and_quit
}

# Started in the background, the program stops before it changes the terminal: the shell's
# terminal and the pane's modes are as before; `fg` starts it.
check_started_in_background() {
  start_under_job_control '' './quarrymark &' || return 1
  find_program_in_session || return 1
  wait_stopped || return 1
  expect_clean_shell || return 1
  e2e_shell 'fg; echo "EXIT=$?"'
  e2e_wait_title_screen || return 1
  e2e_quit 3
}

# Sets E2E_PID to the process named quarrymark in the pane's session, waiting for it to start.
find_program_in_session() {
  local session
  session=$(e2e_pane_info pane_pid) || return 1
  e2e_until "$E2E_TIMEOUT" e2e_program_whose 3 "$session" && return 0
  e2e_fail "no quarrymark in the pane's session $session"
}

e2e_check "stty susp ^X: Ctrl-Z is a key (a bell, a character in the line), Ctrl-X stops" \
  check_suspend_character 'susp ^X' C-x
e2e_check "stty susp undef: Ctrl-Z is a key (a bell, a character in the line)" \
  check_suspend_character 'susp undef' none
e2e_check "stty -isig: Ctrl-Z is a key (a bell, a character in the line)" \
  check_suspend_character '-isig' none
e2e_check "SIGTSTP ignored: Ctrl-Z does nothing, the program goes on" check_suspend_ignored
e2e_check "Ctrl-Z, then bg: stopped again before it draws; fg brings the screen back" \
  check_background
e2e_check "started in the background: stopped before the terminal changes; fg starts it" \
  check_started_in_background
e2e_finish
