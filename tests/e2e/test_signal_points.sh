#!/usr/bin/env bash
# A signal at each point where the program changes its terminal, in tmux: during the start, at
# each change of the terminal's modes and after the enter sequence; after a stop, while the
# program takes the terminal again; and on every way out (a failure, a break, a quit, the
# viewer's quit) while the terminal takes no output. Each point is made exact by a preloaded
# pause (shims/pause_after.cpp) or by the program's own wait in a write; afterwards `stty -a` and
# the pane's modes are as before and the status is the signal's.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

PAUSE_SHIM=${E2E_PAUSE_SHIM:-$(dirname "$E2E_BIN")/tests/e2e/qm_pause_after.so}
[[ -f $PAUSE_SHIM ]] || { echo "e2e $E2E_NAME: no pause library at $PAUSE_SHIM" >&2; exit 2; }

# The program's calls of tcsetattr: the start makes three (two that end the input translation,
# then the program's modes), a stop one (the shell's modes) and the resume one more.
START_CALLS=3

# The script the pane runs: the program (with PAUSE, the shim's variables, if given), its status
# to ./status, its terminal's modes to ./stty.program, then the line EXIT=status; then THEN.
PAUSE=''
THEN=''
ARGS=''
write_run_script() {
  local preload=''
  [[ -n $PAUSE ]] && preload="LD_PRELOAD=$(printf %q "$PAUSE_SHIM") QM_PAUSE_FILE=paused $PAUSE \
ASAN_OPTIONS=verify_asan_link_order=0"
  cat >"$E2E_DIR/run.sh" <<EOF
ulimit -c 0
$preload ./quarrymark $ARGS
echo \$? >status
stty -a >stty.program
echo "EXIT=\$(cat status)"
$THEN
EOF
}

# The status a signal ends the program with: a hang-up is the terminal gone, status 1.
status_of() {
  local number=$1
  [[ $1 == HUP ]] && { echo 1; return; }
  [[ $number == +([0-9]) ]] || number=$(kill -l "$1")
  echo $((128 + number))
}

send() {
  kill -s "$1" "$E2E_PID" 2>/dev/null || kill -"$1" "$E2E_PID" ||
    { e2e_fail "kill $1 $E2E_PID failed"; return 1; }
}

paused() {
  [[ -e $E2E_DIR/paused ]]
}

wait_paused() {
  e2e_until "$E2E_TIMEOUT" paused && return 0
  e2e_fail "the program did not come to the pause ($PAUSE)"
  e2e_dump_screen
  return 1
}

# The program has ended with STATUS, the terminal's modes and the pane's as before.
expect_given_back() {
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == "$1" ]] || e2e_fail "exit status $E2E_EXIT, expected $1"
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.program"
  e2e_expect_pane_modes_kept
  ((E2E_CHECK_FAILED == 0))
}

# SIGNAL while the program starts, paused after tcsetattr call CALL (and after the write that
# follows it, with then-write): the terminal is given back whatever the point.
check_start() {
  local call=$1 signal=$2 write=${3-}
  PAUSE="QM_PAUSE_TCSETATTR=$call"
  [[ $write == then-write ]] && PAUSE+=" QM_PAUSE_THEN_WRITE=1"
  e2e_start_over_shell_screen 'sh run.sh' write_run_script no-title || return 1
  PAUSE=''
  wait_paused || return 1
  e2e_find_program || return 1
  send "$signal" || return 1
  expect_given_back "$(status_of "$signal")"
}

# The program as the pane's own command: a stop is discarded (an orphaned process group), so
# that TSTP is at once a stop and a resume. A cat keeps the pane after it.
start_without_job_control() {
  THEN='exec cat >/dev/null'
  e2e_start_over_shell_screen 'exec sh run.sh' write_run_script || return 1
  THEN=''
  e2e_find_child_program
}

# SIGNAL while the program takes the terminal again after a TSTP, paused after tcsetattr call
# CALL (and after the write that follows it, with then-write).
check_resume() {
  local call=$((START_CALLS + $1)) signal=$2 write=${3-}
  PAUSE="QM_PAUSE_TCSETATTR=$call"
  [[ $write == then-write ]] && PAUSE+=" QM_PAUSE_THEN_WRITE=1"
  start_without_job_control || return 1
  PAUSE=''
  send TSTP || return 1
  wait_paused || return 1
  send "$signal" || return 1
  expect_given_back "$(status_of "$signal")"
}

writing() {
  e2e_in_system_call "$E2E_PID" "$E2E_WRITE_CALL"
}

# TSTP, then TERM once the program waits to write to its terminal, whose output is stopped: the
# TERM gives the terminal's modes back (the output, which the terminal does not take, is not
# checked).
check_resume_stalled() {
  start_without_job_control || return 1
  e2e_terminal_output off || { e2e_fail "cannot stop the terminal's output"; return 1; }
  send TSTP || return 1
  if ! e2e_until "$E2E_TIMEOUT" writing; then
    e2e_fail "the program does not wait in a write: at '$(cat "/proc/$E2E_PID/syscall" 2>&1)'"
    e2e_terminal_output on
    return 1
  fi
  send TERM || return 1
  local ended=0
  e2e_until "$E2E_TIMEOUT" e2e_process_ended "$E2E_PID" && ended=1
  e2e_terminal_output on || return 1
  ((ended)) || { e2e_fail "the program did not end at the TERM"; return 1; }
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 143 ]] || e2e_fail "exit status $E2E_EXIT, expected 143"
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.program"
}

place_directory() {
  write_run_script && mkdir "$E2E_DIR/CALLERS"
}

place_sample() {
  write_run_script && cp "$E2E_SAMPLE" "$E2E_DIR/CALLERS"
}

# The program started for WAY (failure: CALLERS is a directory; break, quit: the sample; view:
# the viewer on the sample), at the key wait before WAY's last key.
start_for_way() {
  case $1 in
    failure)
      e2e_start_over_shell_screen 'sh run.sh' place_directory || return 1
      e2e_find_program && e2e_search_for '' || return 1
      ;;
    break)
      e2e_start_over_shell_screen 'sh run.sh' place_sample || return 1
      e2e_find_program && e2e_open_prompt || return 1
      e2e_keys C-c
      ;;
    quit)
      e2e_start_over_shell_screen 'sh run.sh' place_sample || return 1
      e2e_find_program || return 1
      ;;
    view)
      ARGS=--view
      e2e_start_over_shell_screen 'sh run.sh' place_sample no-title || return 1
      ARGS=''
      e2e_wait_match '^ CALLERS │ 2977-3000/3000' && e2e_find_program || return 1
      ;;
  esac
  if [[ $1 == failure || $1 == break ]]; then e2e_wait_match "^$E2E_HIT_ANY_KEY" || return 1; fi
  e2e_wait_idle
}

# The status WAY ends with on its own.
status_of_way() {
  case $1 in
    failure | break) echo 1 ;;
    *) echo 0 ;;
  esac
}

ended_or_writing() {
  e2e_process_ended "$E2E_PID" || writing
}

# The descriptor the program writes to, in its system call.
written_descriptor() {
  local call fd
  read -r call fd _ <"/proc/$E2E_PID/syscall" && echo $((fd))
}

# Whether the program has a handler for SIGNAL (its bit in SigCgt of /proc/PID/status).
handles_signal() {
  local caught
  caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$E2E_PID/status" 2>/dev/null) || return 1
  (((16#$caught >> ($(kill -l "$1") - 1)) & 1))
}

# WAY's last key (the key after a failure's "Hit any key to return to system" or after
# `*Break*`, 3 at the menu, q in the viewer) typed while the terminal takes no output: the program
# waits to give the terminal back as long as the terminal takes no output, in a write to the
# terminal (not to standard output or error: that is its message, after a give-back that lost
# its leave sequence), with its signal handlers installed. With SIGNAL, sent then, the handler
# ends it at once with the signal's status and the terminal's modes given back (the leave
# sequence, which the terminal does not take, is not checked); without one, once the output goes
# on the program ends on its own and the pane is as before: out of the alternate screen, the
# cursor shown, keypad mode off. The status is read from the file, as the pane may still show
# the program's screen.
check_way_out_stalled() {
  local way=$1 signal=${2-} key fd status
  start_for_way "$way" || return 1
  case $way in quit) key=3 ;; view) key=q ;; *) key=Space ;; esac
  e2e_terminal_output off || { e2e_fail "cannot stop the terminal's output"; return 1; }
  e2e_keys "$key"
  if ! e2e_until "$E2E_TIMEOUT" ended_or_writing || e2e_process_ended "$E2E_PID" ||
    ! fd=$(written_descriptor); then
    e2e_fail "the program ended without waiting for its terminal"
  elif ((fd == 1 || fd == 2)); then
    e2e_fail "the program waits to write to descriptor $fd: it gave the terminal back without waiting for it"
  elif ! handles_signal TERM || ! handles_signal INT || ! handles_signal HUP; then
    e2e_fail "the program waits for its terminal without its handlers: $(grep SigCgt "/proc/$E2E_PID/status")"
  fi
  if ((E2E_CHECK_FAILED)); then
    e2e_terminal_output on
    return 1
  fi
  status=$(status_of_way "$way")
  if [[ -n $signal ]]; then
    echo "     (waits in a write to descriptor $fd: $signal sent)"
    send "$signal"
    status=$(status_of "$signal")
    if ! e2e_until "$E2E_TIMEOUT" e2e_process_ended "$E2E_PID"; then
      e2e_fail "the program did not end at the $signal: at '$(cat "/proc/$E2E_PID/syscall" 2>&1)'," \
        "$(grep SigBlk "/proc/$E2E_PID/status" 2>&1)"
    fi
  fi
  e2e_terminal_output on || return 1
  ((E2E_CHECK_FAILED == 0)) || return 1
  e2e_until "$E2E_TIMEOUT" test -s "$E2E_DIR/stty.program" || { e2e_fail "no stty.program"; return 1; }
  [[ $(<"$E2E_DIR/status") == "$status" ]] ||
    e2e_fail "exit status $(<"$E2E_DIR/status"), expected $status"
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.program"
  if [[ -z $signal ]]; then
    e2e_wait_exit && e2e_expect_pane_modes_kept
  fi
  ((E2E_CHECK_FAILED == 0))
}

# The ways out with the terminal's output stopped at the last key, each with the signal sent
# while it waits, if any.
STALLED_WAYS=(
  "failure" "failure TERM" "failure INT" "break" "break HUP" "quit" "quit TERM" "view"
  "view HUP"
)

# Call, signal and where, at the start: the three changes of the modes, and the enter sequence.
START_POINTS=(
  "1 TERM" "1 HUP" "2 TERM" "2 INT" "2 32" "3 TERM" "3 QUIT" "3 USR1"
  "3 TERM then-write" "3 RTMIN then-write"
)
# The same after a TSTP: 1 is the shell's modes given back, 2 the program's taken again.
RESUME_POINTS=(
  "1 TERM" "2 TERM" "2 HUP" "2 INT" "2 33" "2 TERM then-write" "2 ALRM then-write"
  "2 RTMAX then-write"
)

for point in "${START_POINTS[@]}"; do
  read -r call signal write <<<"$point"
  e2e_check "$signal after tcsetattr $call of the start${write:+, then the write}: the terminal given back" \
    check_start "$call" "$signal" "$write"
done
for point in "${RESUME_POINTS[@]}"; do
  read -r call signal write <<<"$point"
  e2e_check "TSTP, then $signal after tcsetattr $call of the resume${write:+, then the write}: given back" \
    check_resume "$call" "$signal" "$write"
done
e2e_check "TSTP, then TERM while the program waits to write to a stopped terminal: modes given back" \
  check_resume_stalled
for way in "${STALLED_WAYS[@]}"; do
  read -r name signal <<<"$way"
  e2e_check "the last key of the $name with the terminal's output stopped: waits for it${signal:+, ends at $signal}" \
    check_way_out_stalled "$name" "$signal"
done
e2e_finish
