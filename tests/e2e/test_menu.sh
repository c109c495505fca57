#!/usr/bin/env bash
# The title screen and its menu keys, as a user sees them in tmux: the screen cell for cell, the
# keys that beep, the quit keys and SIGTERM giving the shell back, and other window sizes.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

check_title_screen() {
  e2e_open_pane 80 25 || return 1
  e2e_start_program || return 1
  [[ $(e2e_pane_info cursor_flag) == 0 ]] || e2e_fail "the cursor shows on the title screen"
  [[ $(e2e_pane_info alternate_on) == 1 ]] || e2e_fail "the program draws outside the alternate screen"
  e2e_grab || return 1
  e2e_expect_colour 8 26 yellow red
  e2e_expect_colour 2 1 black blue
}

check_keys_that_beep() {
  e2e_open_pane 80 25 || return 1
  e2e_record_output
  e2e_start_program || return 1
  e2e_grab && e2e_keep_grab || return 1
  local bells key
  bells=$(e2e_bell_count)
  for key in F1 Down x; do
    e2e_keys "$key"
    e2e_wait_bells $((++bells)) || { e2e_fail "no bell at $key"; return 1; }
  done
  e2e_grab && e2e_expect_unchanged || return 1
  e2e_quit q
}

check_quit_key() {
  local key=$1
  e2e_start_over_shell_screen "$E2E_RUN" || return 1
  e2e_keys "$key"
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT, expected 0"
  ((E2E_EXIT_ROW == 4)) || e2e_fail "EXIT line on row $E2E_EXIT_ROW, expected row 4"
  e2e_expect_shell_back
}

# Under sh -c, so that the interactive shell does not reset the terminal modes itself after a job
# that a signal ended.
check_sigterm() {
  e2e_start_over_shell_screen "sh -c '$E2E_RUN'" || return 1
  e2e_find_program || return 1
  kill -TERM "$E2E_PID"
  e2e_wait_exit || return 1
  # Ended by the signal, as the shell sees it: 128 + 15.
  [[ $E2E_EXIT == 143 ]] || e2e_fail "exit status $E2E_EXIT after SIGTERM, expected 143"
  e2e_expect_shell_back
}

check_larger_pane() {
  e2e_open_pane 100 40 || return 1
  e2e_shell "$E2E_RUN"
  e2e_wait_title_screen --rest-blank || return 1
  e2e_keys 3
  e2e_wait_exit
}

check_smaller_pane() {
  e2e_open_pane 80 25 || return 1
  e2e_start_program || return 1
  e2e_resize 70 20
  e2e_wait_match '80.*25' || return 1
  e2e_screen_matches "$E2E_BLOCK|search callers file" && e2e_fail "the title screen still shows at 70x20"
  e2e_resize 80 25
  e2e_wait_title_screen || return 1
  e2e_quit q
}

e2e_check "title screen at 80x25, cell for cell" check_title_screen
e2e_check "F1, Down and x beep and change nothing" check_keys_that_beep
e2e_check "3 quits with status 0 and gives the shell screen back" check_quit_key 3
e2e_check "q quits with status 0 and gives the shell screen back" check_quit_key q
e2e_check "Q quits with status 0 and gives the shell screen back" check_quit_key Q
e2e_check "Esc quits with status 0 and gives the shell screen back" check_quit_key Escape
e2e_check "SIGTERM gives the shell screen and the terminal modes back" check_sigterm
e2e_check "100x40 pane: the title screen at the top-left, the rest blank" check_larger_pane
e2e_check "70x20 pane: a notice; back at 80x25 the title screen again" check_smaller_pane
e2e_finish
