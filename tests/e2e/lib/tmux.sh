# shellcheck shell=bash
# The private tmux server and its pane: typing, the pane's text, waiting for what it shows, the
# raw bytes written to it, the launcher that lets this script read how the program waits, and the
# program's process with its waits for a key. Part of lib.sh.
#
# shellcheck disable=SC2034  # E2E_* results are read by the test scripts

E2E_POLL=0.02                    # seconds between two looks at the pane while waiting
E2E_TIMEOUT=${E2E_TIMEOUT:-30}   # seconds for one wait; a failing wait, not a pace
E2E_TERM=tmux-256color
E2E_PANE_COUNT=0

e2e_tmux() {
  tmux -L "$E2E_SOCKET" -f /dev/null "$@"
}

e2e_kill_server() {
  e2e_tmux kill-server >/dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
}

# The tmux server outlives a script killed outright (a test runner's timeout): a watchdog kills
# the server once the script is gone.
e2e_start_watchdog() {
  local script=$$
  (
    trap - EXIT INT TERM HUP
    while kill -0 "$script" 2>/dev/null; do sleep 1; done
    e2e_kill_server
  ) </dev/null >/dev/null 2>&1 &
  E2E_WATCHDOG=$!
}

# ---------------------------------------------------------------------------------------------
# The pane

# Opens a COLS x ROWS pane with an interactive bash in a fresh directory ($E2E_DIR) holding
# ./quarrymark, which starts the binary through the launcher, and waits for its first prompt "$ ".
e2e_open_pane() {
  local cols=$1 rows=$2
  e2e_close_pane
  ((++E2E_PANE_COUNT))
  E2E_DIR=$E2E_WORK/pane-$E2E_PANE_COUNT
  E2E_PID=
  mkdir -p "$E2E_DIR"
  # Made anew for each pane: a script may test another binary in its next pane.
  ln -sfn "$E2E_BIN" "$E2E_WORK/launch/program/quarrymark"
  ln -s "$E2E_WORK/launch/quarrymark" "$E2E_DIR/quarrymark"
  # Given as words, the command is run by tmux itself: as one string it would go to the user's
  # login shell, which may stay as the pane's process (dash does) in place of this bash.
  # The single quotes keep PS1 for the pane's shell.
  # shellcheck disable=SC2016
  local shell=(env -i "PATH=$PATH" "HOME=$E2E_DIR" "TERM=$E2E_TERM" "LC_ALL=C.UTF-8"
    'PS1=$ ' 'PS2=> ' HISTFILE=/dev/null bash --norc --noprofile)
  e2e_tmux new-session -d -s e2e -x "$cols" -y "$rows" -c "$E2E_DIR" "${shell[@]}" \; \
    set-option -g status off \; set-option -g window-size manual ||
    { e2e_fail "could not start tmux"; return 1; }
  e2e_wait_text 1 1 '$ '
}

e2e_close_pane() {
  e2e_tmux kill-session -t e2e >/dev/null 2>&1
  return 0
}

e2e_resize() {
  e2e_tmux resize-window -t e2e -x "$1" -y "$2"
}

# A tmux format of the pane, e.g. e2e_pane_info cursor_flag, alternate_on, pane_width.
e2e_pane_info() {
  e2e_tmux display-message -p -t e2e "#{$1}"
}

# The cursor: "hidden", or "at Y,X" (from 0) when it shows.
e2e_cursor_state() {
  local flag y x
  read -r flag y x <<<"$(e2e_pane_info '#{cursor_flag} #{cursor_y} #{cursor_x}')"
  if [[ $flag == 1 ]]; then echo "at $y,$x"; else echo hidden; fi
}

e2e_cursor_is() {
  [[ $(e2e_cursor_state) == "$1" ]]
}

# ---------------------------------------------------------------------------------------------
# Typing

# Literal text, typed as is.
e2e_type() {
  e2e_tmux send-keys -t e2e -l -- "$1"
}

# Named keys (F1, Home, End, PPage, NPage, Up, Down, Left, Right, Escape, Enter, BSpace, ...),
# or single characters.
e2e_keys() {
  e2e_tmux send-keys -t e2e -- "$@"
}

# Sends raw bytes, given as one word of hexadecimal pairs separated by blanks ("1b 5b 41"), in
# one write.
e2e_send_hex() {
  # shellcheck disable=SC2086  # the bytes are separate words
  e2e_tmux send-keys -t e2e -H $1
}

# Types a command line at the shell prompt and runs it.
e2e_shell() {
  e2e_type "$1"
  e2e_keys Enter
}

# Replaces the pane's bash by an interactive dash, whose job control leaves the terminal's modes
# alone, and waits for its prompt: a line typed before it would be echoed ahead of the prompt,
# and what the line prints would then follow the prompt on its row.
e2e_exec_dash() {
  e2e_shell 'exec sh -i'
  e2e_wait_text 2 1 '$ '
}

# ---------------------------------------------------------------------------------------------
# Reading the text of the screen

# Reads the screen into E2E_ROWS[1..height], each padded with blanks to the pane's width.
e2e_capture() {
  local lines=() width height
  mapfile -t lines < <(e2e_tmux display-message -p -t e2e '#{pane_width} #{pane_height}' \; \
    capture-pane -p -N -t e2e 2>/dev/null)
  ((${#lines[@]} > 0)) || return 1
  read -r width height <<<"${lines[0]}"
  E2E_ROWS=("")
  local row line blanks
  printf -v blanks '%*s' "$width" ''
  for ((row = 1; row <= height; ++row)); do
    line=${lines[row]-}
    line=$line${blanks:${#line}}
    E2E_ROWS[row]=${line:0:width}
  done
}

e2e_dump_screen() {
  local row
  echo "    screen now:" >&2
  e2e_capture || { echo "    (no pane)" >&2; return; }
  for ((row = 1; row < ${#E2E_ROWS[@]}; ++row)); do
    printf '    %2d|%s|\n' "$row" "${E2E_ROWS[row]}" >&2
  done
}

e2e_now_ms() {
  local now=${EPOCHREALTIME/[.,]/}
  echo $((now / 1000))
}

# Polls until the command "$@" succeeds, at most TIMEOUT seconds (and never past the script's
# budget). The command stops the wait early by setting E2E_WAIT_HOPELESS.
E2E_WAIT_HOPELESS=0
e2e_until() {
  local timeout=$1
  shift
  local deadline=$(($(e2e_now_ms) + timeout * 1000))
  ((deadline > E2E_END_MS)) && deadline=$E2E_END_MS
  E2E_WAIT_HOPELESS=0
  while :; do
    "$@" && return 0
    ((E2E_WAIT_HOPELESS == 0)) || return 1
    (($(e2e_now_ms) >= deadline)) && return 1
    sleep "$E2E_POLL"
  done
}

# Polls until the command "$@" succeeds, at most TIMEOUT seconds; the command sees a fresh capture.
e2e_poll() {
  local timeout=$1
  shift
  e2e_until "$timeout" e2e_captured "$@"
}

# Captures the pane and runs "$@" on it; fails the check if the pane is gone.
e2e_captured() {
  e2e_capture && { "$@"; return; }
  if [[ -z $(e2e_tmux list-sessions 2>/dev/null) ]]; then
    e2e_fail "the pane is gone (its shell ended)"
    E2E_WAIT_HOPELESS=1
  fi
  return 1
}

e2e_text_is_at() {
  local row=$1 col=$2 text=$3
  [[ ${E2E_ROWS[row]:col-1:${#text}} == "$text" ]]
}

# Waits until TEXT shows at ROW, COL.
e2e_wait_text() {
  local row=$1 col=$2 text=$3 timeout=${4:-$E2E_TIMEOUT}
  e2e_poll "$timeout" e2e_text_is_at "$row" "$col" "$text" && return 0
  e2e_fail "timed out after ${timeout}s waiting for '$text' at row $row, column $col"
  e2e_dump_screen
  return 1
}

# Sets E2E_MATCH (BASH_REMATCH of the match) and E2E_MATCH_ROW for the first row matching.
e2e_screen_matches() {
  local pattern=$1 row
  for ((row = 1; row < ${#E2E_ROWS[@]}; ++row)); do
    if [[ ${E2E_ROWS[row]} =~ $pattern ]]; then
      E2E_MATCH=("${BASH_REMATCH[@]}")
      E2E_MATCH_ROW=$row
      return 0
    fi
  done
  return 1
}

# Waits until a row of the screen matches the extended regular expression PATTERN.
e2e_wait_match() {
  local pattern=$1 timeout=${2:-$E2E_TIMEOUT}
  e2e_poll "$timeout" e2e_screen_matches "$pattern" && return 0
  e2e_fail "timed out after ${timeout}s waiting for a row matching /$pattern/"
  e2e_dump_screen
  return 1
}

# Waits for the "EXIT=n" that $E2E_RUN prints after the program; sets E2E_EXIT and E2E_EXIT_ROW.
e2e_wait_exit() {
  e2e_wait_match '^EXIT=([0-9]+) *$' "${1:-$E2E_TIMEOUT}" || return 1
  E2E_EXIT=${E2E_MATCH[1]}
  E2E_EXIT_ROW=$E2E_MATCH_ROW
}

# Fails unless ROW, COL holds TEXT on the last capture.
e2e_expect_text() {
  local row=$1 col=$2 text=$3
  e2e_text_is_at "$row" "$col" "$text" && return 0
  e2e_fail "row $row, column $col: expected '$text', found '${E2E_ROWS[row]:col-1:${#text}}'"
}

# ---------------------------------------------------------------------------------------------
# The raw output of the pane

# Records every byte written to the pane from now on into $E2E_DIR/pane.raw.
e2e_record_output() {
  : >"$E2E_DIR/pane.raw"
  e2e_tmux pipe-pane -O -t e2e "cat >> $(printf '%q' "$E2E_DIR/pane.raw")"
}

# The number of BEL bytes in the recorded output, not counting those that end an OSC sequence.
e2e_bell_count() {
  local count
  count=$(perl -0777 -ne 's/\e\][^\a\e]*(?:\a|\e\\)//g; print tr/\a//' "$E2E_DIR/pane.raw")
  echo "${count:-0}"
}

e2e_has_bells() {
  (($(e2e_bell_count) >= $1))
}

# Waits until the recorded output holds at least N bells.
e2e_wait_bells() {
  local want=$1 timeout=${2:-$E2E_TIMEOUT}
  e2e_poll "$timeout" e2e_has_bells "$want" && return 0
  e2e_fail "timed out after ${timeout}s waiting for bell number $want (the output has $(e2e_bell_count))"
  return 1
}

# ---------------------------------------------------------------------------------------------
# The right to read how the program waits

# Places the launcher as DIR/NAME, which runs DIR/program/NAME (a link the caller makes) with
# its own arguments, once it has let any process of this user trace it. A program so started
# keeps its name, arguments, environment, descriptors and signal dispositions, and where the
# Yama security module allows tracing only of descendants (kernel.yama.ptrace_scope=1), this
# script may still read /proc/PID/syscall of it, though it runs under the tmux server.
e2e_place_launcher() {
  local dir=$1 name=$2
  mkdir -p "$dir/program" && cp "$E2E_LAUNCHER" "$dir/$name"
}

# Whether this script may read /proc/PID/syscall of a process that a pane runs through the
# launcher, as e2e_waits_for_key reads the program's: a sleep, started as the program is. If
# not, E2E_TRACE_PROBLEM says why and what to do, so that a script stops at once rather than
# time out in every wait for the program. The pane starts the launcher by a link named start:
# the process is named sleep once the launcher has let this script trace it and become sleep.
e2e_check_trace_right() {
  local probe=$E2E_WORK/trace-probe sleep pid error
  E2E_TRACE_PROBLEM=
  sleep=$(realpath "$(command -v sleep)") || { E2E_TRACE_PROBLEM="no sleep"; return 1; }
  if ! e2e_place_launcher "$probe" sleep || ! ln -s "$sleep" "$probe/program/sleep" ||
    ! ln -s sleep "$probe/start"; then
    E2E_TRACE_PROBLEM="cannot place the launcher in $probe"
    return 1
  fi
  if ! e2e_tmux new-session -d -s e2e-probe "$probe/start" infinity; then
    E2E_TRACE_PROBLEM="could not start tmux"
    return 1
  fi
  # The pane is gone at once if the launcher fails.
  if ! pid=$(e2e_tmux display-message -p -t e2e-probe '#{pane_pid}' 2>/dev/null) ||
    ! e2e_until "$E2E_TIMEOUT" e2e_process_named "$pid" sleep; then
    E2E_TRACE_PROBLEM="the launcher did not become $sleep in a tmux pane (to see why, run"
    E2E_TRACE_PROBLEM+=" $probe/start infinity)"
  elif ! error=$(cat "/proc/$pid/syscall" 2>&1 >/dev/null); then
    E2E_TRACE_PROBLEM="cannot read /proc/PID/syscall of a program in a tmux pane (${error##*: }),"
    E2E_TRACE_PROBLEM+=" which the tests read to see the program wait for a key: $(e2e_trace_rule)"
  fi
  e2e_tmux kill-session -t e2e-probe >/dev/null 2>&1
  [[ -z $E2E_TRACE_PROBLEM ]]
}

# Whether process PID is named NAME; a wait for it ends when the process does.
e2e_process_named() {
  local name
  if ! { name=$(<"/proc/$1/comm"); } 2>/dev/null; then
    E2E_WAIT_HOPELESS=1
    return 1
  fi
  [[ $name == "$2" ]]
}

# What forbids reading another process's /proc/PID/syscall here, and what allows it.
e2e_trace_rule() {
  local scope
  scope=$(cat /proc/sys/kernel/yama/ptrace_scope 2>/dev/null)
  case $scope in
    1) echo "kernel.yama.ptrace_scope is 1, yet the launcher's PR_SET_PTRACER did not let this" \
      "script trace the program" ;;
    2) echo "kernel.yama.ptrace_scope is 2, which lets only a process with CAP_SYS_PTRACE trace" \
      "another; run the tests as root, or set it to 1 (as root: sysctl kernel.yama.ptrace_scope=1)" ;;
    3) echo "kernel.yama.ptrace_scope is 3, which lets no process trace another, root's neither," \
      "and cannot be lowered until the next boot; from then on keep it at 1 (/etc/sysctl.d)" ;;
    *)
      local yama="kernel.yama.ptrace_scope is $scope"
      [[ -n $scope ]] || yama="there is no /proc/sys/kernel/yama"
      echo "Yama does not forbid it ($yama): another security module does, or $(id -un) cannot" \
        "read the program's file (a process running a file that its user cannot read may be traced" \
        "only with CAP_SYS_PTRACE)"
      ;;
  esac
}

# ---------------------------------------------------------------------------------------------
# The program's process

# The fields of /proc/PID/stat after the command name (state, ppid, pgrp, session, tty_nr,
# tpgid, ...) into E2E_STAT, the command name into E2E_COMM.
e2e_read_stat() {
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 1
  E2E_COMM=${line#*\(}
  E2E_COMM=${E2E_COMM%)*}
  read -ra E2E_STAT <<<"${line##*) }"
}

# Sets E2E_PID to the process id of the program the pane's shell runs, waiting for it to start:
# the process named quarrymark in the terminal's foreground process group, or else its leader.
e2e_find_program() {
  local shell_pid
  shell_pid=$(e2e_pane_info pane_pid) || return 1
  e2e_poll "$E2E_TIMEOUT" e2e_foreground_program "$shell_pid" && return 0
  e2e_fail "no program runs in the foreground of the pane's shell (pid $shell_pid)"
}

e2e_foreground_program() {
  local shell_pid=$1 tpgid
  e2e_read_stat "$shell_pid" || return 1
  tpgid=${E2E_STAT[5]}
  ((tpgid > 0 && tpgid != shell_pid)) || return 1
  e2e_program_whose 2 "$tpgid" || E2E_PID=$tpgid
  return 0
}

# Sets E2E_PID to a process named quarrymark whose field INDEX of E2E_STAT (1 its parent, 2 its
# process group, 3 its session) is VALUE; fails when there is none.
e2e_program_whose() {
  local stat pid
  for stat in /proc/[0-9]*/stat; do
    pid=${stat//[^0-9]/}
    e2e_read_stat "$pid" || continue
    if [[ $E2E_COMM == quarrymark && ${E2E_STAT[$1]} == "$2" ]]; then
      E2E_PID=$pid
      return 0
    fi
  done
  return 1
}

# Sets E2E_PID to the program that the pane's own process runs (a script in place of the pane's
# shell), waiting for it to start.
e2e_find_child_program() {
  local parent
  parent=$(e2e_pane_info pane_pid) || return 1
  e2e_until "$E2E_TIMEOUT" e2e_program_whose 1 "$parent" && return 0
  e2e_fail "no quarrymark under the pane's process $parent"
}

# Whether process PID is gone, or a zombie its parent has yet to reap.
e2e_process_ended() {
  e2e_read_stat "$1" || return 0
  [[ ${E2E_STAT[0]} == Z ]]
}

# Whether process PID is stopped (by a signal, not by a tracer).
e2e_process_stopped() {
  e2e_read_stat "$1" && [[ ${E2E_STAT[0]} == T ]]
}

# Whether process PID is in the system call numbered CALL (write: 1 on x86_64, 64 on aarch64).
e2e_in_system_call() {
  local call
  { read -r call _ <"/proc/$1/syscall"; } 2>/dev/null || return 1
  [[ $call == "$2" ]]
}

# Stops or restarts the output of the pane's terminal, as a terminal's flow control does.
e2e_terminal_output() {
  perl -MPOSIX -e 'open(my $tty, "+<", $ARGV[0]) or die "$ARGV[0]: $!\n";
                   POSIX::tcflow(fileno($tty), $ARGV[1] eq "off" ? POSIX::TCOOFF() : POSIX::TCOON())
                     or die "tcflow: $!\n"' "$(e2e_pane_info pane_tty)" "$1"
}

# The system call numbers of poll and ppoll, whose arguments show a wait without a timeout.
case $(uname -m) in
  x86_64) E2E_POLL_CALL=7 E2E_PPOLL_CALL=271 E2E_WRITE_CALL=1 ;;
  aarch64) E2E_POLL_CALL=none E2E_PPOLL_CALL=73 E2E_WRITE_CALL=64 ;;
  *) E2E_POLL_CALL=unknown E2E_PPOLL_CALL=unknown E2E_WRITE_CALL=unknown ;;
esac

# Whether process PID waits for a key: it sleeps in poll() on its terminal and its signal pipe
# with no timeout, neither pausing nor settling an escape sequence, so that nothing changes until
# a key, a signal or a resize comes. Reading /proc/PID/syscall takes the right to trace PID.
e2e_waits_for_key() {
  local call fds count timeout
  { read -r call fds count timeout _ <"/proc/$1/syscall"; } 2>/dev/null || return 1
  [[ $count == 0x2 ]] || return 1
  if [[ $call == "$E2E_POLL_CALL" ]]; then
    [[ $timeout == 0xffffffff || $timeout == 0xffffffffffffffff ]]  # -1 as an int
  else
    [[ $call == "$E2E_PPOLL_CALL" && $timeout == 0x0 ]]
  fi
}

# The number of times process PID has gone to sleep of its own accord. The file is read whole:
# the kernel makes it anew for a read after a seek, and `read` seeks back after each line.
e2e_sleeps_of() {
  local status
  { status=$(<"/proc/$1/status"); } 2>/dev/null || return 1
  [[ $status =~ (^|$'\n')voluntary_ctxt_switches:[[:space:]]*([0-9]+) ]] || return 1
  echo "${BASH_REMATCH[2]}"
}

# Whether the program waits for a key, and has woken since it had slept E2E_IDLE_SINCE times.
e2e_program_idle() {
  if [[ ! -e /proc/$E2E_PID ]]; then
    e2e_fail "the program (pid $E2E_PID) ended instead of waiting for a key"
    E2E_WAIT_HOPELESS=1
    return 1
  fi
  e2e_waits_for_key "$E2E_PID" || return 1
  [[ -z $E2E_IDLE_SINCE || $(e2e_sleeps_of "$E2E_PID") != "$E2E_IDLE_SINCE" ]]
}

# Waits until the program (E2E_PID, else the pane's foreground program) waits for a key: from
# then on it changes nothing until a key comes.
e2e_wait_idle() {
  [[ -n ${E2E_PID-} && -e /proc/$E2E_PID ]] || e2e_find_program || return 1
  E2E_IDLE_SINCE=${E2E_IDLE_SINCE-}
  e2e_until "$E2E_TIMEOUT" e2e_program_idle && return 0
  if ((E2E_WAIT_HOPELESS == 0)); then
    local call
    call=$(cat "/proc/$E2E_PID/syscall" 2>&1)
    e2e_fail "the program (pid $E2E_PID) does not come to wait for a key: it is at '$call'"
  fi
  e2e_dump_screen
  return 1
}

# The pane's screen is settled: two captures in a row are the same, so that tmux has drawn all
# that the program wrote before it went to sleep.
E2E_SETTLED_ROWS=''
e2e_screen_settled() {
  local rows
  rows=$(printf '%s\n' "${E2E_ROWS[@]}")
  [[ $rows == "$E2E_SETTLED_ROWS" ]] && return 0
  E2E_SETTLED_ROWS=$rows
  return 1
}

# Waits until the program waits for a key and the pane shows all that it wrote: the screen then
# stays as it is until a key.
e2e_wait_settled() {
  e2e_wait_idle || return 1
  E2E_SETTLED_ROWS=''
  e2e_poll "$E2E_TIMEOUT" e2e_screen_settled
}

# Runs COMMAND... (keys or a paste sent to the pane) once the program waits for a key, and waits
# until the program has woken for them, taken them all and waits for a key again.
e2e_settle_after() {
  e2e_wait_idle || return 1
  local since
  if ! since=$(e2e_sleeps_of "$E2E_PID"); then
    e2e_fail "cannot read /proc/$E2E_PID/status of the program"
    e2e_dump_screen
    return 1
  fi
  "$@" || return 1
  # A round trip to the server: tmux has written what it was given to the pane's terminal.
  e2e_pane_info pane_id >/dev/null
  E2E_IDLE_SINCE=$since
  e2e_wait_idle
  local status=$?
  E2E_IDLE_SINCE=
  return "$status"
}
