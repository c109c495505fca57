#!/usr/bin/env bash
# The terminal given back on the ways out nobody plans for, in tmux. Every signal from 1 to 64
# whose default action ends the process (32 and 33, kept by the C library, included), and a
# CPU-time limit running out in the middle of a listing (XCPU), end the program with that signal
# after giving the terminal back; the others change nothing. A stop that cannot happen (TSTP,
# TTIN, TTOU or Ctrl-Z in an orphaned process group, as a pane's own command) takes the terminal
# again at once. A terminal that has stopped taking output (flow control) does not keep TERM
# from ending the program. A terminfo entry with a long sgr0 still gets its whole leave sequence
# on a TERM.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# A row of the listing of a sparse log of 1 TiB (2^34 blank records): its number alone.
LISTING_ROW='^ [0-9]{11} *$'

# The script the pane's shell runs (see e2e_start_over_shell_screen): under a plain sh (an
# interactive shell would put the terminal modes back itself), the program with RUN_LIMIT (a
# shell command: a limit, variables) in force and no core files. Its status goes to ./status as soon as it ends, then
# `stty -a` to ./stty.program (not stty.after, which the pane's shell writes again after the EXIT
# line), then the line EXIT=status to the terminal; then RUN_THEN.
RUN_LIMIT=''
RUN_THEN=''
write_run_script() {
  cat >"$E2E_DIR/run.sh" <<EOF
ulimit -c 0
$RUN_LIMIT
./quarrymark
echo \$? >status
stty -a >stty.program
echo "EXIT=\$(cat status)"
$RUN_THEN
EOF
}

# Runs run.sh, with PREFIX (exec) before it, over a shell screen of its own.
start_program() {
  e2e_start_over_shell_screen "${1-}sh run.sh" write_run_script
}

# From the title screen into a listing that outlasts any test: a search through 2^34 blank
# records for a name none holds.
start_listing() {
  truncate -s 1T "$E2E_DIR/CALLERS" || return 1
  e2e_search_for NOWHERE.ZIP || return 1
  e2e_wait_match "$LISTING_ROW"
}

# The modes as the program left them, written before the EXIT line that expect_exit waits for.
expect_terminal_modes_back() {
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.program"
}

expect_exit() {
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == "$1" ]] || e2e_fail "exit status $E2E_EXIT, expected $1"
}

# Signal NUMBER at the menu ends the program with STATUS, the terminal given back first.
check_signal() {
  local number=$1 status=$2
  start_program || return 1
  e2e_find_program || return 1
  kill -"$number" "$E2E_PID" || { e2e_fail "kill -$number $E2E_PID failed"; return 1; }
  expect_exit "$status" && e2e_expect_shell_back
}

# The signals ignored by default, and SIGPIPE, which the program ignores, at the menu: the program
# goes on as it was, and 3 then quits.
check_signals_change_nothing() {
  start_program || return 1
  e2e_find_program || return 1
  local signal
  for signal in "$@"; do
    kill -s "$signal" "$E2E_PID" || { e2e_fail "kill -s $signal $E2E_PID failed"; return 1; }
    e2e_wait_idle || { e2e_fail "after $signal"; return 1; }
    e2e_wait_title_screen || { e2e_fail "after $signal"; return 1; }
  done
  e2e_quit 3 && e2e_expect_shell_back
}

check_cpu_limit() {
  RUN_LIMIT='ulimit -S -t 1'
  start_program || return 1
  RUN_LIMIT=''
  start_listing || return 1
  expect_exit $((128 + $(kill -l XCPU)))
  e2e_expect_shell_back
}

# run.sh in place of the pane's shell: no process of the program's group has a parent in the
# session outside the group, so the kernel discards a stop. A cat keeps the pane afterwards. The
# stop is SIGNAL sent from outside, or Ctrl-Z typed (the pane's suspend character).
check_stop_without_job_control() {
  local signal=$1
  RUN_THEN='exec cat >/dev/null'
  start_program 'exec ' || return 1
  RUN_THEN=''
  e2e_find_child_program || return 1
  e2e_record_output
  if [[ $signal == C-z ]]; then
    e2e_wait_idle || return 1
    e2e_keys C-z
  else
    kill -s "$signal" "$E2E_PID"
  fi
  e2e_until "$E2E_TIMEOUT" output_holds $'\e[?1049l' ||
    { e2e_fail "the program did not give the terminal back at the stop"; return 1; }
  e2e_until "$E2E_TIMEOUT" alternate_screen_on ||
    { e2e_fail "the program did not take the terminal again: '$(e2e_pane_modes)'"; return 1; }
  e2e_wait_title_screen || return 1
  local modes
  modes=$(stty -F "$(e2e_pane_info pane_tty)" -a) || return 1
  modes=" ${modes//$'\n'/ } "
  [[ $modes == *" -icanon "* && $modes == *" -echo "* ]] ||
    e2e_fail "the terminal is not in the program's modes: $modes"
  e2e_quit 3 || return 1
  expect_terminal_modes_back
  e2e_expect_pane_modes_kept
  ((E2E_CHECK_FAILED == 0))
}

output_holds() {
  grep -qF -- "$1" "$E2E_DIR/pane.raw"
}

alternate_screen_on() {
  [[ $(e2e_pane_info alternate_on) == 1 ]]
}

# A TERM while the terminal takes no output, at the menu or while the listing writes: the program
# ends all the same, with the terminal modes given back. (The leave sequence cannot reach such
# a terminal: what the pane shows afterwards is not checked.)
check_stalled_terminal() {
  local state=$1
  start_program || return 1
  if [[ $state == listing ]]; then start_listing || return 1; fi
  e2e_find_program || return 1
  e2e_terminal_output off || { e2e_fail "cannot stop the terminal's output"; return 1; }
  local sent_at
  sent_at=$(e2e_now_ms)
  kill -TERM "$E2E_PID"
  if ! e2e_until "$E2E_TIMEOUT" e2e_process_ended "$E2E_PID"; then
    e2e_fail "the program did not end while its terminal took no output"
    kill -KILL "$E2E_PID" 2>/dev/null
    e2e_terminal_output on
    return 1
  fi
  echo "     (ended within $(($(e2e_now_ms) - sent_at)) ms of the TERM)"
  e2e_terminal_output on || return 1
  expect_exit 143
  expect_terminal_modes_back
  ((E2E_CHECK_FAILED == 0))
}

# A terminfo entry of the pane's terminal whose sgr0 is 700 bytes long: the leave sequence is
# well over 512 bytes.
make_long_sgr0_entry() {
  local entry=$E2E_WORK/long-sgr0.ti sgr0
  sgr0=$(printf '\\E(B\\E[m%.0s' {1..100})
  printf 'qm-long-sgr0|%s with an sgr0 of 700 bytes,\n\tsgr0=%s,\n\tuse=%s,\n' \
    "$E2E_TERM" "$sgr0" "$E2E_TERM" >"$entry"
  tic -x -o "$E2E_WORK/terminfo" "$entry"
}

check_long_leave_sequence() {
  make_long_sgr0_entry || { e2e_fail "tic cannot make the entry"; return 1; }
  RUN_LIMIT="export TERMINFO=$E2E_WORK/terminfo TERM=qm-long-sgr0"
  start_program || return 1
  RUN_LIMIT=''
  e2e_find_program || return 1
  kill -TERM "$E2E_PID"
  expect_exit 143 && e2e_expect_shell_back
}

# Every signal from 1 to 64 at the menu, by what its default action does. Those that end a
# process (32 and 33 too, below SIGRTMIN, which the C library keeps) end the program after it
# has given the terminal back: a hang-up with status 1, the others with 128 + their number. The
# ones ignored by default, and SIGPIPE, change nothing. SIGKILL and SIGSTOP cannot be caught;
# the stops are checked below and in test_signals.sh. INT, QUIT, TERM, SEGV and ABRT are checked
# in every state there as well.
UNCHANGING_SIGNALS=(PIPE CHLD CONT URG WINCH)
for ((number = 1; number <= 64; ++number)); do
  name=$(kill -l "$number")
  case $name in
    KILL | STOP | TSTP | TTIN | TTOU | PIPE | CHLD | CONT | URG | WINCH) continue ;;
    HUP) status=1 ;;
    *) status=$((128 + number)) ;;
  esac
  e2e_check "kill -$number${name:+ ($name)} at the menu: the terminal given back, then status $status" \
    check_signal "$number" "$status"
done
e2e_check "kill -${UNCHANGING_SIGNALS[*]} at the menu: nothing changes; 3 quits" \
  check_signals_change_nothing "${UNCHANGING_SIGNALS[@]}"
e2e_check "a CPU-time limit runs out in a listing: the terminal given back, then the end by XCPU" \
  check_cpu_limit
for signal in TSTP TTIN TTOU C-z; do
  e2e_check "$signal with no job control to stop it: the program takes its terminal again" \
    check_stop_without_job_control "$signal"
done
for state in menu listing; do
  e2e_check "kill -TERM in the $state while the terminal takes no output: the program ends" \
    check_stalled_terminal "$state"
done
e2e_check "kill -TERM with an sgr0 of 700 bytes: the whole leave sequence is written" \
  check_long_leave_sequence
e2e_finish
