#!/usr/bin/env bash
# The command line as a user meets it: --find on the bundled sample, checked against the sample's
# own bytes, without a terminal; its exit statuses and messages; --help, --version and wrong
# command lines, none of which creates a file; the full-screen program on a LOG in another
# directory, in tmux, leaving no CALLERS behind; a LOG that cannot be used, reported before the
# screen is touched. Arguments: the quarrymark binary, a work directory.

# The checks are functions that e2e_check calls.
# shellcheck disable=SC2317
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# Uploaded once and downloaded three times in the sample; the stops of a search for it are
# screens/search-sample-RECORD.screen.
NAME=EDITR2.ZIP
FIRST_STOP=2983
OLD_TIME='2001-02-03 04:05:06.123456789'

e2e_load_records "$E2E_SAMPLE" || exit 1
WIDTH=${#RECORD_COUNT}

# Runs the program with ARGUMENTS... in the empty directory $RUN_DIR, with no terminal (a new
# session, standard input from /dev/null): its output in OUT and ERR, its status in STATUS.
run_without_terminal() {
  RUN_DIR=$E2E_WORK/run-$((++RUNS))
  mkdir -p "$RUN_DIR"
  STATUS=0
  (cd "$RUN_DIR" && setsid -w "$E2E_BIN" "$@" </dev/null >"$E2E_WORK/out" 2>"$E2E_WORK/err") ||
    STATUS=$?
  OUT=$(<"$E2E_WORK/out") ERR=$(<"$E2E_WORK/err")
  [[ -z $(ls -A "$RUN_DIR") ]] || e2e_fail "$* left files behind: $(ls -A "$RUN_DIR")"
}

trimmed() {
  local text=$1
  echo "${text%"${text##*[! ]}"}"
}

# The number of the logon record of record N's session: the nearest at or below N whose first
# byte is not a blank (the sample holds no NUL); 0 for none.
logon_of() {
  local n=$1
  while ((n >= 1)) && [[ ${RECORDS[n]:0:1} == ' ' ]]; do ((--n)); done
  echo "$n"
}

# What --find TEXT prints for people on the sample, worked out from its records.
expected_report() {
  local text=$1 n m
  for ((n = RECORD_COUNT; n >= 1; --n)); do
    [[ ${RECORDS[n]} == *"$text"* ]] || continue
    m=$(logon_of "$n")
    if ((m == n)); then
      printf "both  %${WIDTH}d %s\n" "$n" "$(trimmed "${RECORDS[n]}")"
      continue
    fi
    printf "match %${WIDTH}d %s\n" "$n" "$(trimmed "${RECORDS[n]}")"
    if ((m > 0)); then
      printf "logon %${WIDTH}d %s\n" "$m" "$(trimmed "${RECORDS[m]}")"
    else
      printf "logon %${WIDTH}s (none)\n" -
    fi
  done
}

json_string() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}

# The facts of a logon record of the sample, as JSON fields: its caller's name (the text before
# two blanks), its date (MM-DD-YY, 19YY) and the time after it.
logon_facts() {
  local text
  text=$(trimmed "$1")
  printf ',"name":%s' "$(json_string "${text%%  *}")"
  [[ $text =~ ([0-9]{2})-([0-9]{2})-([0-9]{2})\ ([0-9]{2}:[0-9]{2}) ]] &&
    printf ',"date":"19%s-%s-%s","time":"%s"' "${BASH_REMATCH[3]}" "${BASH_REMATCH[1]}" \
      "${BASH_REMATCH[2]}" "${BASH_REMATCH[4]}"
}

expected_json() {
  local text=$1 log=$2 n m
  for ((n = RECORD_COUNT; n >= 1; --n)); do
    [[ ${RECORDS[n]} == *"$text"* ]] || continue
    m=$(logon_of "$n")
    printf '{"log":%s,"record":%d,"text":%s,"logon":{"record":%d,"text":%s%s}}\n' \
      "$(json_string "$log")" "$n" "$(json_string "$(trimmed "${RECORDS[n]}")")" "$m" \
      "$(json_string "$(trimmed "${RECORDS[m]}")")" "$(logon_facts "${RECORDS[m]}")"
  done
}

check_find_reports_the_sample() {
  local text expected
  # A file name; a logon record's own text with a comma; leading blanks; the case of a name.
  for text in "$NAME" 'OMAHA, NE' '     Logged off 00:0' 'Uploaded   EDITR2'; do
    expected=$(expected_report "$text")
    [[ -n $expected ]] || { e2e_fail "the sample has no record holding '$text'"; continue; }
    run_without_terminal --find "$text" "$E2E_SAMPLE"
    ((STATUS == 0)) || e2e_fail "--find '$text': status $STATUS, expected 0"
    [[ -z $ERR ]] || e2e_fail "--find '$text' wrote to standard error: $ERR"
    [[ $OUT == "$expected" ]] ||
      e2e_fail "--find '$text': $(diff <(echo "$expected") <(echo "$OUT") | head -5 | tr '\n' ' ')"
  done
  run_without_terminal -i -f "${NAME,,}" "$(dirname "$E2E_SAMPLE")"
  [[ $OUT == "$(expected_report "$NAME")" ]] || e2e_fail "-i -f ${NAME,,} on the sample's directory"
  run_without_terminal --json --find "$NAME" "$E2E_SAMPLE"
  [[ $OUT == "$(expected_json "$NAME" "$E2E_SAMPLE")" ]] ||
    e2e_fail "--json: $(diff <(expected_json "$NAME" "$E2E_SAMPLE") <(echo "$OUT") | head -5 | tr '\n' ' ')"
}

# ARGUMENTS... | STATUS | what standard output starts with | standard error
check_statuses_and_messages() {
  local cases=(
    "--find|NOSUCHFILE.ZIP|$E2E_SAMPLE|1||"
    "--find|X|missing|2||quarrymark: missing: No such file or directory"
    "--find|X|.|2||quarrymark: ./CALLERS: No such file or directory"
    "--find|X|2||quarrymark: CALLERS: No such file or directory"
    "--find|X|/dev/null|2||quarrymark: /dev/null: Not a regular file"
    "-|2||quarrymark: -: standard input is not a regular file; the screens need a file"
    "--view|-|2||quarrymark: -: standard input is not a regular file; the screens need a file"
    "--find|$(printf '%065d' 0)|$E2E_SAMPLE|1||quarrymark: the text to find is 65 bytes, longer than a record (64 bytes): it matches nothing"
    "--help|0|Usage: quarrymark [--ignore-case] [LOG]|"
    "-h|0|Usage: quarrymark [--ignore-case] [LOG]|"
    "--version|0|quarrymark |"
    "-V|0|quarrymark |"
    "--bogus|2||quarrymark: unknown option '--bogus'"$'\n'"Try 'quarrymark --help' for more information."
    "--find|2||quarrymark: option '--find' needs an argument"$'\n'"Try 'quarrymark --help' for more information."
    "one|two|2||quarrymark: more than one LOG: 'two'"$'\n'"Try 'quarrymark --help' for more information."
    "--json|2||quarrymark: option '--json' needs '--find', '--caller', '--since' or '--until'"$'\n'"Try 'quarrymark --help' for more information."
  )
  local entry fields arguments status out err
  for entry in "${cases[@]}"; do
    IFS='|' read -r -d '' -a fields <<<"$entry" || true
    arguments=("${fields[@]:0:${#fields[@]}-3}")
    err=${fields[-1]%$'\n'} out=${fields[-2]} status=${fields[-3]}
    run_without_terminal "${arguments[@]}"
    ((STATUS == status)) || e2e_fail "${arguments[*]}: status $STATUS, expected $status"
    [[ $OUT == "$out"* ]] || e2e_fail "${arguments[*]}: standard output '$OUT'"
    [[ -n $out || -z $OUT ]] || e2e_fail "${arguments[*]}: standard output '$OUT'"
    [[ $ERR == "$err" ]] || e2e_fail "${arguments[*]}: standard error '$ERR'"
  done
  run_without_terminal --version
  [[ $OUT =~ ^quarrymark\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || e2e_fail "--version says '$OUT'"
  # A file whose length reads 0 holds bytes all the same; its own length is no whole number of
  # records.
  run_without_terminal --find Name: /proc/self/status
  ((STATUS == 0)) || e2e_fail "--find Name: /proc/self/status: status $STATUS"
  [[ $OUT == 'both   1 Name:'* ]] || e2e_fail "--find Name: /proc/self/status: '${OUT:0:40}'"
  [[ $ERR =~ ^quarrymark:\ /proc/self/status:\ [0-9]+\ bytes\ is\ not\ a\ whole\ number\ of\ 64-byte\ records$ ]] ||
    e2e_fail "--find Name: /proc/self/status: standard error '$ERR'"
}

# A LOG holding control bytes or format characters in its name (here the right-to-left override
# U+202E and a zero-width space): the message shows them escaped, never raw.
check_messages_escape_the_path() {
  run_without_terminal --find X $'bad\e]0;title\a'
  [[ $ERR == 'quarrymark: bad\x1B]0;title\x07: No such file or directory' ]] ||
    e2e_fail "the message is '$(printf %q "$ERR")'"
  run_without_terminal --find X $'report\xe2\x80\xaefdp.exe\xe2\x80\x8b'
  [[ $ERR == 'quarrymark: report\xE2\x80\xAEfdp.exe\xE2\x80\x8B: No such file or directory' ]] ||
    e2e_fail "the message is '$(printf %q "$ERR")'"
}

BAD_SECTOR=$(dirname "$E2E_BIN")/tests/e2e/qm_bad_sector.so

# LOG: a log of the records named, each padded to 64 bytes: "TEXT" once, or "COUNT*TEXT".
make_records() {
  local log=$1
  shift
  awk 'BEGIN {
    for (i = 1; i < ARGC; ++i) {
      n = 1; text = ARGV[i]
      if (match(text, /^[0-9]+\*/)) { n = substr(text, 1, RLENGTH - 1) + 0; text = substr(text, RLENGTH + 1) }
      for (j = 0; j < n; ++j) printf "%-64s", text
    }
  }' "$@" >"$log"
}

# A read error below a match: the match comes out, without the logon record that could not be
# read, then the error; status 2.
check_find_keeps_a_match_above_a_read_error() {
  [[ -f $BAD_SECTOR ]] || { e2e_fail "no bad-sector library at $BAD_SECTOR"; return 1; }
  local log=$E2E_WORK/damaged
  make_records "$log" 'ANN ARBOR' '5000*     Logged on' '     Uploaded   X.ZIP'
  STATUS=0
  LD_PRELOAD=$BAD_SECTOR QM_BAD_BYTE=100 ASAN_OPTIONS=verify_asan_link_order=0 \
    "$E2E_BIN" --find X.ZIP "$log" >"$E2E_WORK/out" 2>"$E2E_WORK/err" || STATUS=$?
  ((STATUS == 2)) || e2e_fail "status $STATUS, expected 2"
  [[ $(<"$E2E_WORK/out") == $'match 5002      Uploaded   X.ZIP\nlogon    - (none)' ]] ||
    e2e_fail "standard output: $(<"$E2E_WORK/out")"
  [[ $(<"$E2E_WORK/err") == "quarrymark: $log: Input/output error" ]] ||
    e2e_fail "standard error: $(<"$E2E_WORK/err")"
}

# On a terminal, each answer shows as soon as it is whole: here while the reading of the rest of
# the log hangs on a disk that stopped answering, until SIGINT.
check_find_shows_each_answer_at_once_on_a_terminal() {
  [[ -f $BAD_SECTOR ]] || { e2e_fail "no bad-sector library at $BAD_SECTOR"; return 1; }
  e2e_open_pane 80 25 || return 1
  make_records "$E2E_DIR/log" '8190*     -' 'BEN BOW' '     Uploaded   X.ZIP'
  cp "$BAD_SECTOR" "$E2E_DIR/stall.so"
  # A script of its own: an interactive shell would not go on to the echo after a SIGINT.
  cat >"$E2E_DIR/find.sh" <<'EOF'
QM_STALL_BYTE=0 ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=./stall.so ./quarrymark -f X.ZIP log
echo "EXIT=$?"
EOF
  e2e_shell 'bash find.sh'
  e2e_wait_match '^match 8192      Uploaded   X.ZIP *$' || return 1
  e2e_expect_text $((E2E_MATCH_ROW + 1)) 1 'logon 8191 BEN BOW'
  e2e_find_program || return 1
  kill -INT "$E2E_PID"
  e2e_wait_exit || return 1
  ((E2E_EXIT == 130)) || e2e_fail "exit status $E2E_EXIT, expected 130"
  ((E2E_CHECK_FAILED == 0))
}

# The log in a directory of its own, with an old modification time.
place_log_elsewhere() {
  LOG_DIR=$E2E_WORK/logs-$((++RUNS))
  mkdir -p "$LOG_DIR"
  cp "$E2E_SAMPLE" "$LOG_DIR/CALLERS" && touch -d "$OLD_TIME" "$LOG_DIR/CALLERS" || return 1
  e2e_keep_fingerprint "$LOG_DIR/CALLERS"
}

# The search on LOG (ARGUMENTS... before the search TEXT): its first stop, then Esc, the title
# screen and the quit; the log as it was and no CALLERS in the pane's directory.
search_log_from_elsewhere() {
  local text=$1
  shift
  place_log_elsewhere || return 1
  e2e_open_pane 80 25 || return 1
  e2e_start_program "./quarrymark $(printf '%q ' "$@"); echo \"EXIT=\$?\"" || return 1
  e2e_search_for "$text" || return 1
  e2e_wait_golden "search-sample-$FIRST_STOP" || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit || return 1
  [[ ! -e $E2E_DIR/CALLERS ]] || e2e_fail "a CALLERS was left in the current directory"
  e2e_expect_fingerprint_kept "$LOG_DIR/CALLERS"
  ((E2E_CHECK_FAILED == 0))
}

check_screen_on_a_directory() {
  search_log_from_elsewhere "$NAME" "$E2E_WORK/logs-$((RUNS + 1))"
}

check_screen_on_a_file_ignoring_case() {
  search_log_from_elsewhere "${NAME,,}" --ignore-case "$E2E_WORK/logs-$((RUNS + 1))/CALLERS"
}

# `-` is standard input for the screens too, a file whose offsets they read (the keys come from
# the terminal): the search stops at the match, the viewer shows the newest records; a file
# named - in the current directory is left alone. A pipe is refused before the terminal is
# taken.
check_screens_on_standard_input() {
  place_log_elsewhere || return 1
  e2e_open_pane 80 25 || return 1
  : >"$E2E_DIR/-"
  e2e_start_program "./quarrymark - <$(printf %q "$LOG_DIR/CALLERS"); echo \"EXIT=\$?\"" || return 1
  e2e_search_for "$NAME" || return 1
  e2e_wait_golden "search-sample-$FIRST_STOP" || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit || return 1
  e2e_shell "clear; ./quarrymark --view - <$(printf %q "$LOG_DIR/CALLERS"); echo \"EXIT=\$?\""
  e2e_wait_text 25 1 \
    " /dev/stdin │ $((RECORD_COUNT - 23))-$RECORD_COUNT/$RECORD_COUNT │ logon" || return 1
  e2e_wait_text 1 1 "$RECORD_COUNT " || return 1
  e2e_keys q
  e2e_wait_exit || return 1
  ((E2E_EXIT == 0)) || e2e_fail "the viewer: exit status $E2E_EXIT"
  [[ ! -s $E2E_DIR/- && ! -e $E2E_DIR/CALLERS ]] || e2e_fail "files changed: $(ls -l "$E2E_DIR")"
  e2e_expect_fingerprint_kept "$LOG_DIR/CALLERS"
  local arguments
  for arguments in - "--view -"; do
    STATUS=0
    # shellcheck disable=SC2002,SC2086  # a pipe, as from zcat; the arguments are separate words
    ERR=$(cat "$LOG_DIR/CALLERS" | setsid -w "$E2E_BIN" $arguments 2>&1 >/dev/null) || STATUS=$?
    [[ $STATUS == 2 && $ERR == 'quarrymark: -: standard input is a pipe; the screens need a file' ]] ||
      e2e_fail "$arguments from a pipe: status $STATUS, '$ERR'"
  done
  ((E2E_CHECK_FAILED == 0))
}

# A LOG that cannot be used: the message and status 2 on the shell's screen, which the program
# never took over, and nothing created.
check_unusable_log_leaves_the_screen() {
  e2e_open_pane 80 25 || return 1
  mkdir -p "$E2E_DIR/empty"
  e2e_shell './quarrymark empty; echo "EXIT=$?"'
  e2e_wait_exit || return 1
  ((E2E_EXIT == 2)) || e2e_fail "exit status $E2E_EXIT, expected 2"
  e2e_expect_text $((E2E_EXIT_ROW - 1)) 1 'quarrymark: empty/CALLERS: No such file or directory'
  e2e_expect_text 1 1 '$ ./quarrymark empty; echo "EXIT=$?"'
  [[ -z $(ls -A "$E2E_DIR/empty") && ! -e $E2E_DIR/CALLERS ]] ||
    e2e_fail "files were created: $(ls -A "$E2E_DIR" "$E2E_DIR/empty")"
  ((E2E_CHECK_FAILED == 0))
}

RUNS=0
e2e_check "--find prints each match of the sample with its logon record, as its bytes say" \
  check_find_reports_the_sample
e2e_check "exit statuses 0, 1 and 2 and their messages; --help and --version; no file created" \
  check_statuses_and_messages
e2e_check "a path in a message shows its control bytes and format characters escaped" \
  check_messages_escape_the_path
e2e_check "--find reports a match above a read error, then the error, status 2" \
  check_find_keeps_a_match_above_a_read_error
e2e_check "--find on a terminal shows each answer at once, before the rest of the log is read" \
  check_find_shows_each_answer_at_once_on_a_terminal
e2e_check "the screen on a LOG directory elsewhere stops at the match, leaves no CALLERS here" \
  check_screen_on_a_directory
e2e_check "the screen on a LOG file elsewhere with --ignore-case stops at the lower-case name" \
  check_screen_on_a_file_ignoring_case
e2e_check "- on the screens reads standard input where it is a file, and refuses a pipe" \
  check_screens_on_standard_input
e2e_check "a LOG directory without CALLERS: message and status 2, the shell's screen untouched" \
  check_unusable_log_leaves_the_screen
e2e_finish
