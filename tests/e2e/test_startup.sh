#!/usr/bin/env bash
# Starting up, in tmux. Keys typed before the program has the terminal are read as typed: the
# Enter of `1ALPHA.ZIP` and Enter runs the search (the terminal driver had queued it as a line
# feed), and a name begun before and finished after the start is one name. A start that fails
# says what is wrong in one line on standard error, with outside text escaped (a TERM that
# would set the pane's title shows as \x1B...), names the system's reason where a resource ran
# out (too few descriptors for the terminfo entry or for the signal handling), gives the terminal
# modes back, and leaves no report of the sanitizers behind.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

NEEDLE=ALPHA.ZIP
NEEDLE_AT=20

# A pane whose shell runs the program once ./go exists: whatever is typed until then waits in
# the terminal driver's queue, under the shell's modes.
start_held_back() {
  e2e_open_pane 80 25 || return 1
  e2e_make_log "$E2E_DIR/CALLERS" --records 30 --needle "$NEEDLE" --needle-at "$NEEDLE_AT" ||
    return 1
  e2e_shell 'until [ -e go ]; do sleep 0.05; done; ./quarrymark; echo "EXIT=$?"'
  # Waiting for the loop: the shell has given the terminal to it, in the shell's modes.
  e2e_find_program
}

# Types TEXT before the start, and Enter after it when ENTER is "enter", and waits for the
# terminal driver's echo of them (the cursor on the next row for Enter): they are queued.
type_ahead() {
  local text=$1 enter=${2-}
  e2e_type "$text"
  [[ -n $enter ]] && e2e_keys Enter
  e2e_wait_match "^$text *\$" || return 1
  if [[ -n $enter ]]; then
    e2e_poll "$E2E_TIMEOUT" cursor_is_at "$E2E_MATCH_ROW" 0 ||
      { e2e_fail "no echo of the Enter"; return 1; }
  fi
}

# The cursor at Y, X, both from 0.
cursor_is_at() {
  [[ $(e2e_pane_info '#{cursor_y} #{cursor_x}') == "$1 $2" ]]
}

search_stops_at_needle() {
  e2e_wait_match "^ $NEEDLE_AT    .*$NEEDLE" || return 1
  e2e_keys Escape
  e2e_wait_title_screen && e2e_quit
}

check_enter_typed_ahead() {
  start_held_back || return 1
  type_ahead "1$NEEDLE" enter || return 1
  touch "$E2E_DIR/go"
  search_stops_at_needle
}

check_name_begun_ahead() {
  start_held_back || return 1
  type_ahead "1${NEEDLE:0:3}" || return 1
  touch "$E2E_DIR/go"
  e2e_wait_text 21 4 "$E2E_PROMPT${NEEDLE:0:3}" || return 1
  e2e_type "${NEEDLE:3}"
  e2e_keys Enter
  search_stops_at_needle
}

# Runs the program with the shell words ASSIGNMENTS before it (or under the limit they set, when
# they are a ulimit command), which make its start fail: its standard error must be the one line
# MESSAGE, its status 1, the terminal modes and the pane's title as before. Standard error is
# written to the terminal afterwards, as it would have been.
check_failed_start() {
  local assignments=$1 message=$2 title run
  run="$assignments ./quarrymark 2>err"
  [[ $assignments == ulimit* ]] && run="($assignments; exec ./quarrymark) 2>err"
  e2e_open_pane 80 25 || return 1
  cat >"$E2E_DIR/run.sh" <<EOF || return 1
stty -a >stty.before
$run
echo \$? >status
stty -a >stty.after
cat err
echo "EXIT=\$(cat status)"
EOF
  title=$(e2e_pane_info pane_title)
  e2e_shell 'sh run.sh'
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 1 ]] || e2e_fail "exit status $E2E_EXIT, expected 1"
  [[ $(<"$E2E_DIR/err") == "$message" ]] ||
    e2e_fail "standard error says: $(head -c 600 "$E2E_DIR/err")"
  [[ $(e2e_pane_info pane_title) == "$title" ]] ||
    e2e_fail "the pane's title is '$(e2e_pane_info pane_title)', was '$title'"
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
  ((E2E_CHECK_FAILED == 0))
}

e2e_check "1$NEEDLE and Enter typed before the start: the search runs and stops at it" \
  check_enter_typed_ahead
e2e_check "1${NEEDLE:0:3} typed before the start, ${NEEDLE:3} and Enter after: one name" \
  check_name_begun_ahead

TOO_LARGE="is too large (at most 1000000 cells); unset them or give the terminal's real size"
FAILED_STARTS=(
  "TERM=\"\$(printf '\\033]0;PWNED\\007')\"|quarrymark: cannot use terminal type \"\\x1B]0;PWNED\\x07\": no usable terminfo entry for it"
  "TERM=no-such-terminal|quarrymark: cannot use terminal type \"no-such-terminal\": no usable terminfo entry for it"
  "TERM=dumb|quarrymark: terminal type \"dumb\" cannot place the cursor"
  "LINES=100000 COLUMNS=100000|quarrymark: the screen size that LINES=100000 and COLUMNS=100000 in the environment give, 100000 rows by 100000 columns, $TOO_LARGE"
  "LINES=30000 COLUMNS=30000|quarrymark: the screen size that LINES=30000 and COLUMNS=30000 in the environment give, 30000 rows by 30000 columns, $TOO_LARGE"
  "COLUMNS=40000|quarrymark: the screen size that COLUMNS=40000 in the environment gives, 25 rows by 40000 columns, $TOO_LARGE"
  "ulimit -n 4|quarrymark: cannot read the terminfo entry of terminal type \"$E2E_TERM\": Too many open files"
  "ulimit -n 5|quarrymark: cannot watch for signals (Too many open files)"
)
for entry in "${FAILED_STARTS[@]}"; do
  if [[ $entry == ulimit* ]] && e2e_sanitizer_build; then
    echo "     (a sanitizer build: ${entry%%|*} not run)"
    continue
  fi
  e2e_check "a start with ${entry%%|*}: one line says what is wrong, status 1" \
    check_failed_start "${entry%%|*}" "${entry#*|}"
done
e2e_finish
