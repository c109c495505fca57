#!/usr/bin/env bash
# The terminal given back on every way out, in tmux: a quit, a failure (a directory named CALLERS),
# a break (Ctrl-C at the search prompt), kill with TERM, HUP, INT and QUIT, and crashes (SEGV and
# ABRT sent from outside), each signal at the menu, at a search paused at a match, in the browser
# and while the listing prints. Afterwards the shell's screen is back, `stty -a` reads as before
# (modes of the shell's own included), the pane's modes (alternate screen, cursor, keypad, scroll
# region, ...) are as before and the shell writes in its own colours. A stop from outside (TSTP,
# TTIN, TTOU) or by Ctrl-Z gives an interactive shell a clean terminal and `fg` redraws the screen
# exactly, at a new size too, after which the program goes on. A lost terminal (the pane killed while SIGHUP is ignored)
# ends the program with status 1 within a second without spinning; with no terminal at all it
# says so on standard error.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

LOG=$E2E_WORK/CALLERS.60
NEEDLE=NEEDLE.ZIP
NEEDLE_AT=40
# Under sh -c, so that an interactive shell does not put the terminal modes back itself after a
# job that a signal ended; no core files.
WRAPPED_RUN="sh -c 'ulimit -c 0; $E2E_RUN'"
# A row of the listing of blank records: the record number alone, the blank text on the next row.
LISTING_ROW='^ [0-9]{11} *$'
declare -A SIGNAL_STATUS=([TERM]=143 [HUP]=1 [INT]=130 [QUIT]=131 [SEGV]=139 [ABRT]=134)

# A pane whose shell screen holds a line of its own, the log (or whatever SETUP makes of
# CALLERS) in its directory; then RUN (see e2e_start_over_shell_screen).
start_over_shell_screen() {
  e2e_start_over_shell_screen "$1" "${2:-place_log}"
}

place_log() {
  cp "$LOG" "$E2E_DIR/CALLERS"
}

place_directory() {
  mkdir "$E2E_DIR/CALLERS"
}

# Brings the program from the title screen to STATE: menu, editor (the needle typed with one
# letter wrong, the cursor on it, insert mode on), pause (a search stopped at the needle's
# record), browse (the page from the last record), listing (a search printing a sparse log of
# 1 TiB, blank records, none of them a match: it runs for hours) or failure (the key wait
# after a failure, the log replaced by a directory).
go_to() {
  case $1 in
    menu) ;;
    editor)
      e2e_open_prompt || return 1
      e2e_type "NEEDLX.ZIP"
      e2e_keys Left Left Left Left Left Insert
      e2e_wait_text 21 36 "NEEDLX.ZIP" || return 1
      ;;
    pause)
      e2e_search_for "$NEEDLE" || return 1
      e2e_wait_match "^ $NEEDLE_AT    .*$NEEDLE" || return 1
      ;;
    browse)
      e2e_start_browsing || return 1
      e2e_keys Home
      e2e_wait_text 1 1 " 60 " || return 1
      e2e_wait_text 23 1 " 38 " || return 1
      ;;
    listing)
      truncate -s 1T "$E2E_DIR/CALLERS" || return 1
      e2e_search_for "$NEEDLE" || return 1
      e2e_wait_match "$LISTING_ROW" || return 1
      ;;
    failure)
      rm "$E2E_DIR/CALLERS" && mkdir "$E2E_DIR/CALLERS" || return 1
      e2e_search_for '' || return 1
      e2e_wait_match '^Hit any key to return to system' || return 1
      ;;
  esac
}

# After the program has ended with STATUS: the shell's screen is back, with at most one line the
# program or the shell wrote (MESSAGE, a pattern, if given) before the exit line; the terminal
# modes, the pane's modes and the colours as before.
expect_given_back() {
  local status=$1 message=${2-}
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == "$status" ]] || e2e_fail "exit status $E2E_EXIT, expected $status"
  if [[ -n $message ]]; then
    if ((E2E_EXIT_ROW != 5)) || [[ ! ${E2E_ROWS[4]} =~ $message ]]; then
      e2e_fail "expected a row 4 matching /$message/ and the exit line on row 5"
    fi
  else
    ((E2E_EXIT_ROW == 4 || E2E_EXIT_ROW == 5)) || e2e_fail "the exit line is on row $E2E_EXIT_ROW"
  fi
  e2e_grab || return 1
  [[ ${E2E_FG[E2E_EXIT_ROW]} == *([-]) && ${E2E_BG[E2E_EXIT_ROW]} == *([-]) ]] ||
    e2e_fail "the shell writes in the program's colours:" \
      "'${E2E_FG[E2E_EXIT_ROW]}' on '${E2E_BG[E2E_EXIT_ROW]}'"
  e2e_expect_shell_back
}

check_quit() {
  start_over_shell_screen "$WRAPPED_RUN" || return 1
  e2e_keys 3
  expect_given_back 0
}

check_failure() {
  start_over_shell_screen "$WRAPPED_RUN" place_directory || return 1
  e2e_search_for '' || return 1
  e2e_answer_last_key || return 1
  expect_given_back 1 '^quarrymark: CALLERS: Is a directory *$'
}

check_break() {
  start_over_shell_screen "$WRAPPED_RUN" || return 1
  e2e_open_prompt || return 1
  e2e_type "HALF"
  e2e_wait_text 21 36 "HALF" || return 1
  e2e_keys C-c
  e2e_wait_text 21 36 "HALF*Break*" || return 1
  e2e_answer_last_key || return 1
  expect_given_back 1 '^\*Break\* *$'
}

check_signal() {
  local signal=$1 state=$2
  start_over_shell_screen "$WRAPPED_RUN" || return 1
  go_to "$state" || return 1
  e2e_find_program || return 1
  kill -"$signal" "$E2E_PID" || { e2e_fail "kill -$signal $E2E_PID failed"; return 1; }
  expect_given_back "${SIGNAL_STATUS[$signal]}"
}

# Terminal modes of its own set before the program (no echo, no canonical input, other control
# characters): the program gives back those, not sane ones, after a quit and after a TERM.
place_log_and_odd_modes() {
  place_log && cat >"$E2E_DIR/odd.sh" <<EOF
saved=\$(stty -g)
stty -echo -icanon min 3 time 2 intr ^T -ixon
stty -a >odd.before
ulimit -c 0
$E2E_RUN
stty -a >odd.after
stty "\$saved"
EOF
}

check_odd_modes() {
  local how=$1
  start_over_shell_screen 'sh odd.sh' place_log_and_odd_modes || return 1
  if [[ $how == quit ]]; then
    e2e_keys 3
    expect_given_back 0 || return 1
  else
    e2e_find_program || return 1
    kill -TERM "$E2E_PID"
    expect_given_back 143 || return 1
  fi
  [[ -s $E2E_DIR/odd.before ]] || e2e_fail "no odd.before"
  e2e_expect_stty_kept "$E2E_DIR/odd.before" "$E2E_DIR/odd.after" "the modes set before differ"
  ((E2E_CHECK_FAILED == 0))
}

# The cursor-shape reset (terminfo's Se) in what the program wrote, by the run: only where the
# line editor has shown its cursor in a shape of its own (editor) does the way out (quit, TERM)
# put the terminal's own shape back; at the menu a user's cursor shape is left alone.
SHAPE_RESET=$(tput -T "$E2E_TERM" Se)

place_log_and_record() {
  place_log && e2e_record_output
}

check_cursor_shape_reset() {
  local state=$1 way=$2
  start_over_shell_screen "$WRAPPED_RUN" place_log_and_record || return 1
  go_to "$state" || return 1
  if [[ $way == quit ]]; then
    go_on_and_quit "$state" && e2e_expect_shell_back || return 1
  else
    e2e_find_program || return 1
    kill -TERM "$E2E_PID"
    expect_given_back 143 || return 1
  fi
  local written=0
  grep -qF -- "$SHAPE_RESET" "$E2E_DIR/pane.raw" && written=1
  if [[ $state == editor ]]; then
    ((written)) || e2e_fail "the cursor's shape was changed, but not put back"
  else
    ((written == 0)) || e2e_fail "the cursor-shape reset was written, though the shape never changed"
  fi
  ((E2E_CHECK_FAILED == 0))
}

# ---------------------------------------------------------------------------------------------
# A stop from outside, under an interactive shell with job control that leaves the terminal's
# modes alone (dash), so that what the shell finds is what the program left.

start_under_job_control() {
  e2e_open_pane 80 25 || return 1
  place_log || return 1
  e2e_exec_dash || return 1
  e2e_shell 'stty -a > stty.before; echo job shell marker'
  e2e_wait_match '^job shell marker' || return 1
  E2E_MODES_BEFORE=$(e2e_pane_modes)
  e2e_shell './quarrymark'
  e2e_wait_title_screen
}

stopped_shell_is_clean() {
  e2e_wait_match '^STOPPED SHELL OK *$' || return 1
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.stopped"
  e2e_expect_pane_modes_kept
  e2e_capture || return 1
  e2e_screen_matches '^job shell marker' || e2e_fail "the shell's screen is not back"
  ((E2E_CHECK_FAILED == 0))
}

# Stops the program with HOW: a stop signal sent from outside (TSTP, TTIN, TTOU), or C-z, Ctrl-Z
# typed, the suspend character of the pane's modes.
stop_by() {
  if [[ $1 == C-z ]]; then
    e2e_keys C-z
  else
    kill -s "$1" "$E2E_PID"
  fi
}

# Runs the program under job control to STATE, keeps its screen, and stops it with HOW (TSTP by
# default); returns once the shell says it stopped.
stop_in() {
  start_under_job_control || return 1
  go_to "$1" || return 1
  e2e_keep_screen || return 1
  e2e_find_program || return 1
  stop_by "${2:-TSTP}"
  e2e_wait_match 'Stopped'
}

# Stops the program in STATE with HOW; the shell gets a clean terminal and a prompt that works;
# `fg` brings back the screen and the cursor exactly; then the program goes on to its title
# screen and quits with status 0.
check_stop() {
  local state=$1 how=$2
  stop_in "$state" "$how" || return 1
  e2e_shell 'stty -a > stty.stopped; echo STOPPED SHELL OK'
  stopped_shell_is_clean || { e2e_dump_screen; return 1; }
  e2e_shell 'fg; echo "EXIT=$?"'
  e2e_wait_kept_screen "after fg" || return 1
  go_on_and_quit "$state"
}

# From STATE, what shows the program kept its state, then back to the title screen and quit.
go_on_and_quit() {
  case $1 in
    pause | browse) e2e_keys Escape ;;
    editor) # the line, the cursor and insert mode were kept: the X deleted, an E inserted
      e2e_keys DC E
      e2e_wait_text 21 36 "$NEEDLE" || return 1
      e2e_keys Enter
      e2e_wait_match "^ $NEEDLE_AT    .*$NEEDLE" || return 1
      e2e_keys Escape
      ;;
  esac
  e2e_wait_title_screen || return 1
  e2e_quit 3
}

# Resized while stopped, the program gets no SIGWINCH (the shell has the terminal): `fg` must
# find the new size itself. At 60x20 the notice shows, at 100x30 the screen at the top-left,
# and back at 80x25 the screen from before.
check_stop_resized() {
  local state=editor
  stop_in "$state" || return 1
  e2e_resize 60 20 || return 1
  e2e_shell 'fg'
  e2e_wait_text 1 1 "Quarrymark needs a terminal" || return 1
  e2e_screen_matches 'this one is 60x20\.' || e2e_fail "the notice does not say 60x20"
  kill -TSTP "$E2E_PID"
  e2e_wait_match 'Stopped' || return 1
  e2e_resize 100 30 || return 1
  e2e_shell 'fg; echo "EXIT=$?"'
  e2e_wait_text 21 4 "Input filename to search for: ? NEEDLX.ZIP" || return 1
  e2e_resize 80 25 || return 1
  e2e_wait_kept_screen "back at 80x25" || return 1
  go_on_and_quit "$state"
}

# A stop (HOW, as for stop_by) while the listing prints: the shell's screen gets none of it,
# neither before the stop nor after `fg`, when the listing goes on in the alternate screen until
# a TERM ends it.
check_stop_listing() {
  local how=$1
  start_under_job_control || return 1
  go_to listing || return 1
  e2e_find_program || return 1
  stop_by "$how"
  e2e_wait_match 'Stopped' || return 1
  e2e_shell 'stty -a > stty.stopped; echo STOPPED SHELL OK'
  stopped_shell_is_clean || { e2e_dump_screen; return 1; }
  e2e_screen_matches "$LISTING_ROW" && e2e_fail "the listing shows on the shell's screen"
  e2e_shell 'fg; echo "EXIT=$?"'
  local first
  e2e_poll "$E2E_TIMEOUT" e2e_screen_matches "$LISTING_ROW" || { e2e_fail "no listing after fg"; return 1; }
  first=${E2E_MATCH[0]}
  e2e_poll "$E2E_TIMEOUT" listing_moved_on "$first" || { e2e_fail "the listing stands still"; return 1; }
  [[ $(e2e_pane_info alternate_on) == 1 ]] || e2e_fail "the listing goes on outside the alternate screen"
  kill -TERM "$E2E_PID"
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 143 ]] || e2e_fail "exit status $E2E_EXIT after TERM, expected 143"
  e2e_screen_matches "$LISTING_ROW" && e2e_fail "the listing shows on the shell's screen: '${E2E_MATCH[0]}'"
  ((E2E_CHECK_FAILED == 0)) || e2e_dump_screen
  ((E2E_CHECK_FAILED == 0))
}

listing_moved_on() {
  e2e_screen_matches "$LISTING_ROW" && [[ ${E2E_MATCH[0]} != "$1" ]]
}

# ---------------------------------------------------------------------------------------------
# A lost terminal: the pane's shell replaced by a wrapper that ignores SIGHUP, so that the
# program must find out itself; the wrapper records its status and CPU time.

start_wrapped_ignoring_hangup() {
  e2e_open_pane 80 25 || return 1
  place_log || return 1
  cat >"$E2E_DIR/run.sh" <<'EOF' || return 1
trap '' HUP
./quarrymark 2>stderr
echo "$?" >status.part
times >times
date +%s%N >ended
mv status.part status
EOF
  e2e_shell 'exec sh ./run.sh'
  e2e_wait_title_screen || return 1
  local wrapper
  wrapper=$(e2e_pane_info pane_pid) || return 1
  PROGRAM_PID=
  local stat pid
  for stat in /proc/[0-9]*/stat; do
    pid=${stat//[^0-9]/}
    e2e_read_stat "$pid" || continue
    [[ ${E2E_STAT[1]} == "$wrapper" && $E2E_COMM == quarrymark ]] && PROGRAM_PID=$pid
  done
  [[ -n $PROGRAM_PID ]] || { e2e_fail "no quarrymark under the wrapper $wrapper"; return 1; }
}

# CPU time of a process in clock ticks (user + system).
cpu_ticks() {
  e2e_read_stat "$1" && echo $((E2E_STAT[11] + E2E_STAT[12]))
}

# The children's CPU time from the second line of `times`, in milliseconds.
times_children_ms() {
  local line user system
  line=$(sed -n 2p "$1") || return 1
  read -r user system <<<"$line"
  echo $(($(seconds_to_ms "$user") + $(seconds_to_ms "$system")))
}

# "1m2.340000s" in milliseconds.
seconds_to_ms() {
  local value=$1 minutes seconds
  minutes=${value%%m*}
  seconds=${value#*m}
  seconds=${seconds%s}
  local whole=${seconds%%.*} fraction=${seconds#*.}000
  echo $((10#$minutes * 60000 + 10#$whole * 1000 + 10#${fraction:0:3}))
}

# Kills the terminal with the tmux command HOW while the program is in STATE: the program ends
# with status 1 within a second, having spent next to no CPU time after the loss.
check_lost_terminal() {
  local how=$1 state=$2
  start_wrapped_ignoring_hangup || return 1
  go_to "$state" || return 1
  local ticks_before lost_at
  ticks_before=$(cpu_ticks "$PROGRAM_PID") || { e2e_fail "no /proc entry for the program"; return 1; }
  lost_at=$(date +%s%N)
  e2e_tmux "$how" -t e2e || { e2e_fail "tmux $how failed"; return 1; }
  if ! e2e_until "$E2E_TIMEOUT" test -e "$E2E_DIR/status"; then
    e2e_fail "the program still runs ${E2E_TIMEOUT}s after the terminal went;" \
      "CPU time since: $((($(cpu_ticks "$PROGRAM_PID") - ticks_before) * 10)) ms"
    kill -KILL "$PROGRAM_PID" 2>/dev/null
    return 1
  fi
  local status elapsed_ms cpu_ms
  status=$(<"$E2E_DIR/status")
  elapsed_ms=$((($(<"$E2E_DIR/ended") - lost_at) / 1000000))
  cpu_ms=$(times_children_ms "$E2E_DIR/times") || return 1
  echo "     (status $status, ended ${elapsed_ms} ms after the loss, CPU time" \
    "$((cpu_ms - ticks_before * 10)) ms after it, $cpu_ms ms in all; $(<"$E2E_DIR/stderr"))"
  [[ $status == 1 ]] || e2e_fail "exit status $status, expected 1"
  local said
  said=$(<"$E2E_DIR/stderr")
  [[ $said =~ ^quarrymark:\ the\ terminal\ [^$'\n']*$ ]] ||
    e2e_fail "standard error says '$said', expected one line about the terminal"
  ((elapsed_ms < 1000)) || e2e_fail "the program took ${elapsed_ms} ms to end"
  ((cpu_ms - ticks_before * 10 < 200)) || e2e_fail "the program spent $((cpu_ms - ticks_before * 10)) ms of CPU time after the loss"
  ((E2E_CHECK_FAILED == 0))
}

check_no_terminal() {
  local dir=$E2E_WORK/no-terminal status
  mkdir -p "$dir" || return 1
  (cd "$dir" && setsid -w "$E2E_BIN" </dev/null >out 2>err)
  status=$?
  [[ $status == 1 ]] || e2e_fail "exit status $status, expected 1"
  grep -q '^quarrymark: .*terminal' "$dir/err" || e2e_fail "standard error says '$(<"$dir/err")'"
  [[ ! -s $dir/out ]] || e2e_fail "standard output says '$(<"$dir/out")'"
  [[ ! -e $dir/CALLERS ]] || e2e_fail "a CALLERS was created"
  echo "     (standard error: $(<"$dir/err"))"
  ((E2E_CHECK_FAILED == 0))
}

e2e_make_log "$LOG" --records 60 --needle "$NEEDLE" --needle-at "$NEEDLE_AT" ||
  { echo "e2e $E2E_NAME: cannot make $LOG" >&2; exit 2; }

e2e_check "quit with 3: status 0, the terminal given back" check_quit
e2e_check "a failure (CALLERS a directory): status 1, the terminal given back" check_failure
e2e_check "a break (Ctrl-C at the prompt): status 1, the terminal given back" check_break
e2e_check "modes of the shell's own (stty -echo -icanon ...): given back after a quit" \
  check_odd_modes quit
e2e_check "modes of the shell's own (stty -echo -icanon ...): given back after a TERM" \
  check_odd_modes TERM
for signal in TERM HUP INT QUIT SEGV ABRT; do
  for state in menu pause browse listing; do
    e2e_check "kill -$signal in the $state: status ${SIGNAL_STATUS[$signal]}, the terminal given back" \
      check_signal "$signal" "$state"
  done
done
for state in menu editor; do
  for way in quit TERM; do
    e2e_check "$way after the $state: the cursor's shape put back only if the program changed it" \
      check_cursor_shape_reset "$state" "$way"
  done
done
for state in menu editor pause browse; do
  e2e_check "kill -TSTP in the $state: a clean shell; fg redraws exactly; the program goes on" \
    check_stop "$state" TSTP
done
for stop in "C-z menu" "C-z editor" "C-z pause" "TTIN menu" "TTIN editor" "TTOU menu" "TTOU browse"; do
  read -r how state <<<"$stop"
  [[ $how == C-z ]] && what="Ctrl-Z" || what="kill -$how"
  e2e_check "$what in the $state: a clean shell; fg redraws exactly; the program goes on" \
    check_stop "$state" "$how"
done
e2e_check "kill -TSTP, resized while stopped: fg finds the new size, then the old screen back" \
  check_stop_resized
for how in TSTP C-z; do
  e2e_check "$how while the listing prints: nothing of it on the shell's screen" \
    check_stop_listing "$how"
done
e2e_check "lost terminal (kill-pane) at the menu: status 1 within a second, no spinning" \
  check_lost_terminal kill-pane menu
e2e_check "lost terminal (kill-window) in the browser: status 1 within a second, no spinning" \
  check_lost_terminal kill-window browse
e2e_check "lost terminal (kill-pane) at a search pause: status 1 within a second, no spinning" \
  check_lost_terminal kill-pane pause
e2e_check "lost terminal (kill-pane) in the line editor: status 1 within a second, no spinning" \
  check_lost_terminal kill-pane editor
e2e_check "lost terminal (kill-pane) while the listing prints: status 1 within a second" \
  check_lost_terminal kill-pane listing
e2e_check "lost terminal (kill-pane) at the failure's key wait: status 1 within a second" \
  check_lost_terminal kill-pane failure
e2e_check "no terminal at all (setsid, no tty): a message on standard error, status 1" \
  check_no_terminal
e2e_finish
