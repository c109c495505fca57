#!/usr/bin/env bash
# The terminal given back on the ways out nobody plans for, in tmux. Every signal whose default
# action ends the process (USR1, USR2, ALRM, VTALRM, PROF, XCPU, XFSZ, PWR, IO, STKFLT, SYS, TRAP,
# real-time signals), and a CPU-time limit running out in the middle of a listing (XCPU), end the
# program with that signal after giving the terminal back. A stop that cannot happen (TSTP to an
# orphaned process group, as a pane's own command) takes the terminal again at once. A terminal
# that has stopped taking output (flow control) does not keep TERM from ending the program. A
# terminfo entry with a long sgr0 still gets its whole leave sequence on a TERM.
# Arguments: the quarrymark binary, a work directory.

# The checks are functions that e2e_check calls.
# shellcheck disable=SC2317,SC2119
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# The terminal modes tmux keeps for the pane, besides the screen itself.
PANE_MODES='alternate #{alternate_on}, cursor #{cursor_flag}, keypad #{keypad_flag}, cursor keys #{keypad_cursor_flag}, insert #{insert_flag}, scroll region #{scroll_region_upper}-#{scroll_region_lower}'
# A row of the listing of a sparse log of 1 TiB (2^34 blank records): its number alone.
LISTING_ROW='^ [0-9]{11} *$'

pane_modes() {
  e2e_pane_info "$PANE_MODES"
}

# A pane whose shell keeps `stty -a` and the pane's modes from before; then, under a plain sh
# (an interactive shell would put the terminal modes back itself), the program with LIMIT (a
# shell command) in force and PREFIX (variables, or exec) before it. Its status goes to ./status
# as soon as it ends, then `stty -a` to ./stty.after, then the line EXIT=status to the terminal;
# then THEN, a last command.
start_program() {
  local limit=${1-} prefix=${2-} then=${3-}
  e2e_open_pane 80 25 || return 1
  cat >"$E2E_DIR/run.sh" <<EOF || return 1
ulimit -c 0
$limit
./quarrymark
echo \$? >status
stty -a >stty.after
echo "EXIT=\$(cat status)"
$then
EOF
  e2e_shell 'stty -a >stty.before; clear'
  e2e_wait_text 1 1 '$ ' || return 1
  MODES_BEFORE=$(pane_modes)
  e2e_shell "${prefix}sh run.sh"
  e2e_wait_text 14 26 " 3. quit                "
}

# From the title screen into a listing that outlasts any test: a search through 2^34 blank
# records for a name none holds.
start_listing() {
  truncate -s 1T "$E2E_DIR/CALLERS" || return 1
  e2e_keys 1
  e2e_wait_text 21 4 "Input filename to search for: ? " || return 1
  e2e_type NOWHERE.ZIP
  e2e_keys Enter
  e2e_wait_match "$LISTING_ROW"
}

expect_modes_back() {
  cmp -s "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" ||
    e2e_fail "stty -a differs: $(diff "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" | tr '\n' ' ')"
}

# The program ended with STATUS, and the terminal is as it was before it.
expect_given_back() {
  local status=$1 modes
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == "$status" ]] || e2e_fail "exit status $E2E_EXIT, expected $status"
  expect_modes_back
  modes=$(pane_modes)
  [[ $modes == "$MODES_BEFORE" ]] || e2e_fail "the pane's modes are '$modes', were '$MODES_BEFORE'"
  ((E2E_CHECK_FAILED == 0)) || e2e_dump_screen
  ((E2E_CHECK_FAILED == 0))
}

check_signal() {
  local signal=$1 number
  number=$(kill -l "$signal") || { e2e_fail "no signal $signal here"; return 1; }
  start_program || return 1
  e2e_find_program || return 1
  kill -s "$signal" "$E2E_PID" || { e2e_fail "kill -s $signal $E2E_PID failed"; return 1; }
  expect_given_back $((128 + number))
}

check_cpu_limit() {
  start_program 'ulimit -S -t 1' || return 1
  start_listing || return 1
  expect_given_back $((128 + $(kill -l XCPU)))
}

# run.sh in place of the pane's shell: no process of the program's group has a parent in the
# session outside the group, so the kernel discards a stop. A cat keeps the pane afterwards.
check_stop_without_job_control() {
  start_program '' 'exec ' 'exec cat >/dev/null' || return 1
  find_child_program || return 1
  e2e_record_output
  kill -TSTP "$E2E_PID"
  e2e_poll "$E2E_TIMEOUT" output_holds $'\e[?1049l' ||
    { e2e_fail "the program did not give the terminal back at the stop"; return 1; }
  e2e_poll "$E2E_TIMEOUT" program_mode_is_back ||
    { e2e_fail "the program did not take the terminal again: '$(pane_modes)'"; e2e_dump_screen; return 1; }
  e2e_wait_title_screen || return 1
  local modes
  modes=$(stty -F "$(e2e_pane_info pane_tty)" -a) || return 1
  modes=" ${modes//$'\n'/ } "
  [[ $modes == *" -icanon "* && $modes == *" -echo "* ]] ||
    e2e_fail "the terminal is not in the program's modes: $modes"
  e2e_keys 3
  expect_given_back 0
}

# Sets E2E_PID to the program that the pane's own process runs.
find_child_program() {
  local parent stat pid
  parent=$(e2e_pane_info pane_pid) || return 1
  for stat in /proc/[0-9]*/stat; do
    pid=${stat//[^0-9]/}
    e2e_read_stat "$pid" || continue
    if [[ ${E2E_STAT[1]} == "$parent" && $E2E_COMM == quarrymark ]]; then
      E2E_PID=$pid
      return 0
    fi
  done
  e2e_fail "no quarrymark under the pane's process $parent"
}

output_holds() {
  grep -qF -- "$1" "$E2E_DIR/pane.raw"
}

program_mode_is_back() {
  [[ $(e2e_pane_info alternate_on) == 1 ]] && e2e_text_is_at 14 26 " 3. quit                "
}

# Stops or restarts the output of the pane's terminal, as a terminal's flow control does.
terminal_output() {
  perl -MPOSIX -e 'open(my $tty, "+<", $ARGV[0]) or die "$ARGV[0]: $!\n";
                   POSIX::tcflow(fileno($tty), $ARGV[1] eq "off" ? POSIX::TCOOFF() : POSIX::TCOON())
                     or die "tcflow: $!\n"' "$(e2e_pane_info pane_tty)" "$1"
}

# The process is gone, or a zombie its parent has yet to reap. (The shell may be stuck itself,
# writing its note of the signal to the stopped terminal.)
process_ended() {
  e2e_read_stat "$1" || return 0
  [[ ${E2E_STAT[0]} == Z ]]
}

# A TERM while the terminal takes no output, at the menu or while the listing writes: the program
# ends all the same, with the terminal modes given back. (The leave sequence cannot reach such
# a terminal: what the pane shows afterwards is not checked.)
check_stalled_terminal() {
  local state=$1
  start_program || return 1
  if [[ $state == listing ]]; then start_listing || return 1; fi
  e2e_find_program || return 1
  terminal_output off || { e2e_fail "cannot stop the terminal's output"; return 1; }
  local sent_at
  sent_at=$(e2e_now_ms)
  kill -TERM "$E2E_PID"
  if ! e2e_poll "$E2E_TIMEOUT" process_ended "$E2E_PID"; then
    e2e_fail "the program did not end while its terminal took no output"
    kill -KILL "$E2E_PID" 2>/dev/null
    terminal_output on
    return 1
  fi
  echo "     (ended within $(($(e2e_now_ms) - sent_at)) ms of the TERM)"
  terminal_output on || return 1
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 143 ]] || e2e_fail "exit status $E2E_EXIT, expected 143"
  expect_modes_back
  ((E2E_CHECK_FAILED == 0))
}

# A terminfo entry of the pane's terminal whose sgr0 is 700 bytes long: the leave sequence is
# well over 512 bytes.
make_long_sgr0_entry() {
  local source=$E2E_WORK/long-sgr0.ti sgr0
  sgr0=$(printf '\\E(B\\E[m%.0s' {1..100})
  printf 'qm-long-sgr0|%s with an sgr0 of 700 bytes,\n\tsgr0=%s,\n\tuse=%s,\n' \
    "$E2E_TERM" "$sgr0" "$E2E_TERM" >"$source"
  tic -x -o "$E2E_WORK/terminfo" "$source"
}

check_long_leave_sequence() {
  make_long_sgr0_entry || { e2e_fail "tic cannot make the entry"; return 1; }
  start_program '' "TERMINFO=$E2E_WORK/terminfo TERM=qm-long-sgr0 " || return 1
  e2e_find_program || return 1
  kill -TERM "$E2E_PID"
  expect_given_back 143
}

for signal in USR1 USR2 ALRM VTALRM PROF XCPU XFSZ PWR IO STKFLT SYS TRAP RTMIN RTMIN+5 RTMAX; do
  e2e_check "kill -$signal at the menu: the terminal given back, then the end by $signal" \
    check_signal "$signal"
done
e2e_check "a CPU-time limit runs out in a listing: the terminal given back, then the end by XCPU" \
  check_cpu_limit
e2e_check "kill -TSTP with no job control to stop it: the program takes its terminal again" \
  check_stop_without_job_control
for state in menu listing; do
  e2e_check "kill -TERM in the $state while the terminal takes no output: the program ends" \
    check_stalled_terminal "$state"
done
e2e_check "kill -TERM with an sgr0 of 700 bytes: the whole leave sequence is written" \
  check_long_leave_sequence
e2e_finish
