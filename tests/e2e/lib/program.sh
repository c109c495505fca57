# shellcheck shell=bash
# The program's own steps as a user takes them: start it, its title screen, the search prompt,
# the browser, the logs to give it, the key wait after a failure, quitting. Part of lib.sh.
#
# shellcheck disable=SC2034  # E2E_* results are read by the test scripts

# The program in the pane's shell, its exit status printed after it.
# shellcheck disable=SC2016  # expanded by the pane's shell
E2E_RUN='./quarrymark; echo "EXIT=$?"'
E2E_SAMPLE=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../../sample/CALLERS")
E2E_PROMPT='Input filename to search for: ? '
E2E_HIT_ANY_KEY='Hit any key to return to system'

# Whether the program is the sanitizer build, whose runtime needs an unlimited address space and
# descriptors of its own (it tells readable memory through a pipe): limits on either are not
# the program's.
e2e_sanitizer_build() {
  ldd "$E2E_BIN" 2>/dev/null | grep -q libasan
}

# Waits until the title screen shows, every cell and colour (screens/title.screen); OPTIONS... as
# for e2e_wait_for_screen.
e2e_wait_title_screen() {
  e2e_wait_golden title "$@" || { e2e_fail "no title screen"; return 1; }
}

# Runs COMMAND (by default $E2E_RUN) at the pane's prompt and waits for the title screen.
e2e_start_program() {
  e2e_shell "${1:-$E2E_RUN}"
  e2e_wait_title_screen
}

# From the title screen: 1, and the prompt screen with the cursor behind "? ".
e2e_open_prompt() {
  e2e_keys 1
  e2e_wait_golden prompt || return 1
  e2e_poll "$E2E_TIMEOUT" e2e_cursor_is "at 20,35" && return 0
  e2e_fail "the cursor is $(e2e_cursor_state) at the prompt, expected at 20,35 (row, column from 0)"
}

# From the title screen: the prompt, TEXT typed (echoed from column 36) and Enter.
e2e_search_for() {
  local text=$1
  e2e_open_prompt || return 1
  if [[ -n $text ]]; then
    e2e_type "$text"
    e2e_wait_text 21 36 "$text" || return 1
  fi
  e2e_keys Enter
}

# Whether the line being edited, from row 21, column 36, through rows 22 to 24 (285 cells) of
# the captured screen, reads TEXT with only blanks behind it.
e2e_line_is() {
  local text=$1 cells rest
  cells="${E2E_ROWS[21]:35}${E2E_ROWS[22]}${E2E_ROWS[23]}${E2E_ROWS[24]}"
  rest=${cells:${#text}}
  [[ ${cells:0:${#text}} == "$text" && -z ${rest// /} ]]
}

# Waits until the line being edited reads TEXT.
e2e_wait_line() {
  e2e_poll "$E2E_TIMEOUT" e2e_line_is "$1" && return 0
  if ((${#1} > 60)); then
    e2e_fail "the line is not '${1:0:60}...' (${#1} characters)"
  else
    e2e_fail "the line is not '$1'"
  fi
  e2e_dump_screen
  return 1
}

# From the title screen: 2, the help screen, then KEY (Space by default), which only starts the
# browser: its screen is blank.
e2e_start_browsing() {
  e2e_keys 2
  e2e_wait_golden help || return 1
  e2e_keys "${1:-Space}"
  e2e_wait_golden blank
}

# Quits from the title screen with KEY (q by default): exit status 0.
e2e_quit() {
  e2e_keys "${1:-q}"
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after ${1:-q}, expected 0"
  ((E2E_CHECK_FAILED == 0))
}

# ---------------------------------------------------------------------------------------------
# Processes

# The figure FIELD of /proc/PID/status (VmRSS, VmHWM: in KiB).
e2e_process_status() {
  local line value
  line=$(grep "^$2:" "/proc/$1/status") || return 1
  read -r _ value _ <<<"$line"
  echo "$value"
}

# The count FIELD of /proc/PID/io (rchar, wchar: the bytes read, written).
e2e_process_io() {
  local line
  line=$(grep "^$2:" "/proc/$1/io") || return 1
  echo "${line#"$2": }"
}

# ---------------------------------------------------------------------------------------------
# Logs

# Writes a log of make_callers into FILE: OPTIONS... as make_callers takes them.
e2e_make_log() {
  local file=$1
  shift
  [[ -x $MAKE_CALLERS ]] || { e2e_fail "no generator at $MAKE_CALLERS"; return 1; }
  "$MAKE_CALLERS" --out "$file" "$@" || { e2e_fail "make_callers $* failed"; return 1; }
}

# Reads a log of printable 64-byte records into RECORDS[1..RECORD_COUNT].
e2e_load_records() {
  local file=$1 size
  size=$(stat -c %s "$file") || return 1
  if ((size % 64 != 0)) || LC_ALL=C grep -q '[^ -~]' "$file"; then
    e2e_fail "$file is not a log of whole, printable 64-byte records"
    return 1
  fi
  RECORDS=("")
  mapfile -t -O 1 RECORDS < <(LC_ALL=C fold -b -w 64 "$file")
  RECORD_COUNT=$((size / 64))
}

# What must not change of PATH: its type, size, blocks, modification time and link target, the
# digest of a regular file (unless the second argument is no-digest), a directory's entries.
e2e_fingerprint() {
  local path=$1
  stat -c '%F %s %b %y' "$path" 2>/dev/null || echo missing
  if [[ -L $path ]]; then
    readlink "$path"
  elif [[ -f $path && ${2-} != no-digest ]]; then
    sha256sum <"$path"
  elif [[ -d $path ]]; then
    ls -A "$path"
  fi
}

# Keeps the fingerprint of PATH. A regular file is synced first: until the file system has
# placed what was just written or cut off, its block count can still change on its own.
e2e_keep_fingerprint() {
  [[ -f $1 ]] && sync -- "$1"
  E2E_KEPT_FINGERPRINT=$(e2e_fingerprint "$@")
}

e2e_expect_fingerprint_kept() {
  local now
  now=$(e2e_fingerprint "$@")
  [[ $now == "$E2E_KEPT_FINGERPRINT" ]] ||
    e2e_fail "$1 changed: was '${E2E_KEPT_FINGERPRINT//$'\n'/ }', is '${now//$'\n'/ }'"
}

# ---------------------------------------------------------------------------------------------
# After a failure

# Waits for a failure's message, TEXT (a pattern) "in module ... at address ...", and
# $E2E_HIT_ANY_KEY two rows below it; sets E2E_FAILURE_MESSAGE and E2E_FAILURE_ROW.
e2e_wait_failure() {
  local text=$1
  e2e_wait_match "^($text in module .{8} at address [0-9A-F]{4}:[0-9A-F]{4}) *\$" || return 1
  E2E_FAILURE_MESSAGE=${E2E_MATCH[1]}
  E2E_FAILURE_ROW=$E2E_MATCH_ROW
  e2e_wait_match "^$E2E_HIT_ANY_KEY *\$" || return 1
  ((E2E_MATCH_ROW == E2E_FAILURE_ROW + 2)) ||
    e2e_fail "'$E2E_HIT_ANY_KEY' on row $E2E_MATCH_ROW, the message on $E2E_FAILURE_ROW"
}

# The program shows $E2E_HIT_ANY_KEY and, after a pause that drops the keys typed before it,
# waits for a key: once it does, it has not ended, and a key ends it. Sets E2E_EXIT and
# E2E_EXIT_ROW.
e2e_answer_last_key() {
  e2e_wait_match "^$E2E_HIT_ANY_KEY" || return 1
  e2e_wait_idle || return 1
  if e2e_capture && e2e_screen_matches '^EXIT='; then
    e2e_fail "the program ended without a key"
    return 1
  fi
  e2e_keys Space
  e2e_wait_exit
}

# ---------------------------------------------------------------------------------------------
# The shell's screen and terminal, given back

# The tmux modes of the pane besides its screen, which the program must leave as it found them.
E2E_PANE_MODES='alternate #{alternate_on}, cursor #{cursor_flag}, insert #{insert_flag}, keypad #{keypad_flag}, cursor keys #{keypad_cursor_flag}, origin #{origin_flag}, wrap #{wrap_flag}, mouse #{mouse_any_flag}, scroll region #{scroll_region_upper}-#{scroll_region_lower}'

e2e_pane_modes() {
  e2e_pane_info "$E2E_PANE_MODES"
}

# Opens a pane and runs SETUP (a function, if given); the pane's shell writes its terminal modes
# into stty.before and a line of its own, then runs COMMAND followed by `stty -a > stty.after`.
# Keeps the shell's screen from just before (E2E_SHELL_ROWS) and the pane's modes
# (E2E_MODES_BEFORE); waits for the title screen, unless the third argument is no-title.
e2e_start_over_shell_screen() {
  local command="$1; stty -a > stty.after" setup=${2-} wait=${3-title}
  e2e_open_pane 80 25 || return 1
  if [[ -n $setup ]]; then "$setup" || return 1; fi
  e2e_shell 'stty -a > stty.before; echo shell screen marker'
  e2e_wait_text 2 1 'shell screen marker' || return 1
  e2e_wait_text 3 1 '$ ' || return 1
  E2E_MODES_BEFORE=$(e2e_pane_modes)
  e2e_type "$command"
  e2e_wait_text 3 1 "\$ $command" || return 1
  E2E_SHELL_ROWS=("${E2E_ROWS[@]}")
  e2e_keys Enter
  [[ $wait == no-title ]] || e2e_wait_title_screen
}

# Fails unless the `stty -a` saved in file AFTER is the one in file BEFORE; WHAT begins the
# message ("stty -a differs" by default).
e2e_expect_stty_kept() {
  local before=$1 after=$2 what=${3:-stty -a differs}
  cmp -s "$before" "$after" || e2e_fail "$what: $(diff "$before" "$after" | tr '\n' ' ')"
}

# Fails unless the pane's modes are E2E_MODES_BEFORE.
e2e_expect_pane_modes_kept() {
  local modes
  modes=$(e2e_pane_modes)
  [[ $modes == "$E2E_MODES_BEFORE" ]] ||
    e2e_fail "the pane's modes are '$modes', were '$E2E_MODES_BEFORE'"
}

# After the program started by e2e_start_over_shell_screen has ended (e2e_wait_exit): the shell
# reads commands again below the exit line, its screen is back as it was, its terminal modes and
# the pane's modes are as before.
e2e_expect_shell_back() {
  local row
  e2e_wait_text $((E2E_EXIT_ROW + 1)) 1 '$ ' || return 1
  for row in 1 2 3; do
    [[ ${E2E_ROWS[row]} == "${E2E_SHELL_ROWS[row]}" ]] ||
      e2e_fail "shell screen row $row is '${E2E_ROWS[row]}', was '${E2E_SHELL_ROWS[row]}'"
  done
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
  e2e_expect_pane_modes_kept
  ((E2E_CHECK_FAILED == 0)) || e2e_dump_screen
  ((E2E_CHECK_FAILED == 0))
}
