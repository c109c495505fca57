#!/usr/bin/env bash
# The failure path as a user meets it in tmux: a directory named CALLERS makes the search and the
# browser fail with the message and "Hit any key to return to system"; a key ends the program
# with status 1, and the shell shows the path and the system's reason from standard error. With
# standard output redirected there is no key wait, and standard error says the same. Ctrl-C at
# the search prompt breaks off the program.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

MESSAGE='^(Path/File access error in module .{8} at address [0-9A-F]{4}:[0-9A-F]{4}) *$'
REASON='quarrymark: CALLERS: Is a directory'

# Types COMMAND at the first shell prompt, keeps the shell's row 1 in COMMAND_ROW, and runs it.
run_at_prompt() {
  local command=$1
  e2e_type "$command"
  e2e_wait_text 1 1 "\$ $command" || return 1
  COMMAND_ROW=${E2E_ROWS[1]}
  e2e_keys Enter
  e2e_wait_title_screen
}

# From the title screen, the way into the open of CALLERS: 1, a name and Enter, or 2.
enter_mode() {
  case $1 in
    search) e2e_search_for EDITR2.ZIP ;;
    browse) e2e_keys 2 ;;
  esac
}

# Waits until the program asks for its last key: E2E_HIT_ANY_KEY on a row, the row above it
# empty. Sets HIT_ROW.
wait_for_last_key() {
  e2e_wait_match "^$E2E_HIT_ANY_KEY *\$" || return 1
  HIT_ROW=$E2E_MATCH_ROW
  if ((HIT_ROW < 3)) || [[ -n ${E2E_ROWS[HIT_ROW - 1]// /} ]]; then
    e2e_fail "no empty line above '$E2E_HIT_ANY_KEY' (row $HIT_ROW)"
    e2e_dump_screen
    return 1
  fi
}

# The shell's screen is back: the command on row 1, then LINE, then the exit status 1.
expect_shell_after_failure() {
  local line=$1
  [[ ${E2E_ROWS[1]} == "$COMMAND_ROW" ]] || e2e_fail "shell row 1 is '${E2E_ROWS[1]}'"
  [[ ${E2E_ROWS[2]%"${E2E_ROWS[2]##*[! ]}"} == "$line" ]] ||
    e2e_fail "shell row 2 is '${E2E_ROWS[2]}', expected '$line'"
  [[ $E2E_EXIT == 1 ]] || e2e_fail "exit status $E2E_EXIT, expected 1"
  ((E2E_EXIT_ROW == 3)) || e2e_fail "EXIT line on row $E2E_EXIT_ROW, expected row 3"
  [[ $(e2e_pane_info alternate_on) == 0 ]] || e2e_fail "the alternate screen is still on"
  [[ $(e2e_pane_info cursor_flag) == 1 ]] || e2e_fail "the cursor is still hidden"
  ((E2E_CHECK_FAILED == 0)) || e2e_dump_screen
  ((E2E_CHECK_FAILED == 0))
}

check_directory_named_callers() {
  local mode=$1
  e2e_open_pane 80 25 || return 1
  mkdir "$E2E_DIR/CALLERS"
  run_at_prompt "$E2E_RUN" || return 1
  enter_mode "$mode" || return 1
  e2e_wait_match "$MESSAGE" || return 1
  local message_row=$E2E_MATCH_ROW
  wait_for_last_key || return 1
  ((HIT_ROW == message_row + 2)) ||
    e2e_fail "'$E2E_HIT_ANY_KEY' on row $HIT_ROW, the message on row $message_row"
  e2e_answer_last_key || return 1
  expect_shell_after_failure "$REASON"
  [[ -d $E2E_DIR/CALLERS ]] || e2e_fail "the directory CALLERS is gone"
}

check_redirected_output() {
  e2e_open_pane 80 25 || return 1
  mkdir "$E2E_DIR/CALLERS"
  run_at_prompt './quarrymark > out.txt 2> err.txt; echo "EXIT=$?"' || return 1
  enter_mode search || return 1
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 1 ]] || e2e_fail "exit status $E2E_EXIT, expected 1"
  ((E2E_EXIT_ROW == 2)) || e2e_fail "EXIT line on row $E2E_EXIT_ROW, expected row 2"
  [[ -s $E2E_DIR/out.txt ]] && e2e_fail "out.txt holds '$(cat "$E2E_DIR/out.txt")', expected nothing"
  [[ $(<"$E2E_DIR/err.txt") == "$REASON" ]] ||
    e2e_fail "err.txt holds '$(cat "$E2E_DIR/err.txt")', expected '$REASON'"
  ((E2E_CHECK_FAILED == 0))
}

check_break_at_prompt() {
  e2e_open_pane 80 25 || return 1
  run_at_prompt "$E2E_RUN" || return 1
  e2e_open_prompt || return 1
  e2e_type EDITR2
  e2e_wait_text 21 36 EDITR2 || return 1
  e2e_keys C-c
  e2e_wait_text 21 4 "Input filename to search for: ? EDITR2*Break* " || return 1
  wait_for_last_key || return 1
  ((HIT_ROW == 23)) || e2e_fail "'$E2E_HIT_ANY_KEY' on row $HIT_ROW, expected 23"
  e2e_answer_last_key || return 1
  [[ $E2E_EXIT == 1 ]] || e2e_fail "exit status $E2E_EXIT, expected 1"
  [[ $(e2e_pane_info alternate_on) == 0 ]] || e2e_fail "the alternate screen is still on"
  [[ -e $E2E_DIR/CALLERS ]] && e2e_fail "a CALLERS file was made without a search"
  ((E2E_CHECK_FAILED == 0))
}

e2e_check "directory CALLERS, search: the message, a key, status 1, the reason in the shell" \
  check_directory_named_callers search
e2e_check "directory CALLERS, browse: the message, a key, status 1, the reason in the shell" \
  check_directory_named_callers browse
e2e_check "standard output redirected: no key wait, status 1, the reason on standard error" \
  check_redirected_output
e2e_check "Ctrl-C at the search prompt: *Break* behind the text, a key, status 1" \
  check_break_at_prompt
e2e_finish
