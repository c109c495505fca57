#!/usr/bin/env bash
# The command line's answers about the sessions of a log, as a user meets them, without a
# terminal: a caller's sessions and one day's, worked out from the sample's own bytes; a session
# in full; several logs and their statuses; standard input from a pipe; the JSON of sessions
# read back by a JSON parser; --follow against a log that the test appends to, truncates and
# replaces, each step waited for in the output; the command lines refused. Arguments: the
# quarrymark binary, a work directory.

# The checks are functions that e2e_check calls.
# shellcheck disable=SC2317
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

e2e_load_records "$E2E_SAMPLE" || exit 1
WIDTH=${#RECORD_COUNT}

# Runs the program with ARGUMENTS... without a terminal: OUT, ERR and STATUS.
run() {
  STATUS=0
  "$E2E_BIN" "$@" </dev/null >"$E2E_WORK/out" 2>"$E2E_WORK/err" || STATUS=$?
  OUT=$(<"$E2E_WORK/out") ERR=$(<"$E2E_WORK/err")
}

trimmed() {
  local text=$1
  echo "${text%"${text##*[! ]}"}"
}

# The sessions of the sample as the model has them: SESSION_FIRST[i] and SESSION_LAST[i] of the
# i-th session, oldest first (every record of the sample but the first few is in one).
SESSION_FIRST=() SESSION_LAST=()
for ((n = 1; n <= RECORD_COUNT; ++n)); do
  if [[ ${RECORDS[n]:0:1} != ' ' ]]; then
    ((${#SESSION_FIRST[@]} > 0)) && SESSION_LAST+=($((n - 1)))
    SESSION_FIRST+=("$n")
  fi
done
SESSION_LAST+=("$RECORD_COUNT")

# What the sessions whose logon record matches the extended regular expression PATTERN print,
# newest first, as the model has them.
expected_sessions() {
  local pattern=$1 i n blank=
  for ((i = ${#SESSION_FIRST[@]} - 1; i >= 0; --i)); do
    [[ ${RECORDS[SESSION_FIRST[i]]} =~ $pattern ]] || continue
    [[ -n $blank ]] && echo
    blank=yes
    printf "logon %${WIDTH}d %s\n" "${SESSION_FIRST[i]}" "$(trimmed "${RECORDS[SESSION_FIRST[i]]}")"
    for ((n = SESSION_FIRST[i] + 1; n <= SESSION_LAST[i]; ++n)); do
      printf "      %${WIDTH}d %s\n" "$n" "$(trimmed "${RECORDS[n]}")"
    done
  done
}

check_a_callers_sessions() {
  local expected
  expected=$(expected_sessions '^JUDY MEYER ')
  [[ -n $expected ]] || { e2e_fail "the sample has no JUDY MEYER"; return 1; }
  run --caller 'JUDY MEYER' "$E2E_SAMPLE"
  ((STATUS == 0)) || e2e_fail "status $STATUS"
  [[ $OUT == "$expected" ]] ||
    e2e_fail "$(diff <(echo "$expected") <(echo "$OUT") | head -5 | tr '\n' ' ')"
  [[ -z $ERR ]] || e2e_fail "standard error: $ERR"
}

check_one_days_sessions() {
  local expected
  expected=$(expected_sessions '  03-20-87 ')
  run --since 1987-03-20 --until 03-20-87 "$E2E_SAMPLE"
  [[ $OUT == "$expected" ]] ||
    e2e_fail "$(diff <(echo "$expected") <(echo "$OUT") | head -5 | tr '\n' ' ')"
  run -S 1987-03-20 -U 1987-03-20 -c "$E2E_SAMPLE"
  [[ $OUT == "$(grep -c '^logon' <<<"$expected")" ]] || e2e_fail "--count says '$OUT'"
}

# The session of the download in record 2389, whole, its match marked.
check_a_session_in_full() {
  run --find TERMNL4C.LZH --session "$E2E_SAMPLE"
  local session
  session=$(awk '/^logon 2388 /,/^$/' <<<"$OUT")
  [[ $session == "logon 2388 JUDY MEYER            MEMPHIS, TN       03-20-87 08:05   300
match 2389      Downloaded TERMNL4C.LZH    13089 bytes Ymodem 08:06
      2390      Downloaded EDITR871.ZIP   498798 bytes Zmodem 08:11
      2391      Downloaded MOUSFX5.ZIP     56409 bytes Ymodem 08:23
      2392      Opened door OTHELLO
      2393      Logged off 08:35, on 31 min" ]] || e2e_fail "the session of 2389: '$session'"
  [[ $(grep -c '^logon' <<<"$OUT") == 4 ]] || e2e_fail "not 4 sessions: $OUT"
}

# Two logs, and one that is missing: each answered in turn, each line behind its path; the
# missing one said, status 2.
check_several_logs() {
  local other=$E2E_WORK/other
  e2e_make_log "$other" --records 2000 --seed 7 --needle QMTEST.ZIP --needle-at 1500 || return 1
  run -f QMTEST.ZIP -c "$E2E_SAMPLE" "$other"
  [[ $OUT == "$E2E_SAMPLE:0"$'\n'"$other:1" ]] || e2e_fail "--count: '$OUT'"
  ((STATUS == 0)) || e2e_fail "--count: status $STATUS"
  run -f QMTEST.ZIP "$E2E_SAMPLE" "$E2E_WORK/missing" "$other"
  ((STATUS == 2)) || e2e_fail "status $STATUS, expected 2"
  [[ $ERR == "quarrymark: $E2E_WORK/missing: No such file or directory" ]] ||
    e2e_fail "standard error: $ERR"
  [[ $(grep -c "^$other:match 1500 .*QMTEST\.ZIP" <<<"$OUT") == 1 &&
    $(grep -c "^$other:logon [ 0-9]\{4\} [A-Z]" <<<"$OUT") == 1 && $(wc -l <<<"$OUT") == 2 ]] ||
    e2e_fail "standard output: $OUT"
  run -f NOSUCHFILE.ZIP "$E2E_SAMPLE" "$other"
  ((STATUS == 1)) || e2e_fail "nothing found: status $STATUS"
}

check_standard_input_from_a_pipe() {
  local expected
  expected=$(expected_sessions '^JUDY MEYER ')
  STATUS=0
  # A pipe, as from zcat: cat makes one of the file.
  # shellcheck disable=SC2002
  OUT=$(cat "$E2E_SAMPLE" | "$E2E_BIN" -u 'JUDY MEYER' -) || STATUS=$?
  ((STATUS == 0)) || e2e_fail "status $STATUS"
  [[ $OUT == "$expected" ]] || e2e_fail "$(diff <(echo "$expected") <(echo "$OUT") | head -3)"
  OUT=$(head -c 1000 "$E2E_SAMPLE" | "$E2E_BIN" -f Logged - 2>&1 >/dev/null) || true
  [[ $OUT == 'quarrymark: (standard input): 1000 bytes is not a whole number of 64-byte records' ]] ||
    e2e_fail "a partial record from a pipe: '$OUT'"
}

# Whether process PID sleeps with FILE open; a process that has ended never will.
sleeps_with_open() {
  local link
  e2e_read_stat "$1" || { E2E_WAIT_HOPELESS=1; return 1; }
  [[ ${E2E_STAT[0]} == S ]] || return 1
  for link in "/proc/$1/fd/"*; do
    [[ $(readlink "$link" 2>/dev/null) == "$2" ]] && return 0
  done
  return 1
}

# A FIFO named as the LOG, and a pipe as <(cmd) gives it (/dev/fd/N), are read as standard
# input is, to the same answer as the file; a FIFO that no writer has opened yet is waited for,
# as cat waits, and what a writer that came and went left in it is read all the same.
check_a_pipe_named_as_the_log() {
  local fifo=$E2E_WORK/named-fifo expected
  expected=$(expected_sessions '^JUDY MEYER ')
  run -u 'JUDY MEYER' <(cat "$E2E_SAMPLE")
  ((STATUS == 0)) || e2e_fail "<(cat): status $STATUS"
  [[ $OUT == "$expected" && -z $ERR ]] || e2e_fail "<(cat): '${OUT:0:80}', '$ERR'"
  rm -f "$fifo"
  mkfifo "$fifo" || return 1
  "$E2E_BIN" -u 'JUDY MEYER' "$fifo" >"$E2E_WORK/out" 2>"$E2E_WORK/err" &
  local answer=$!
  if ! e2e_until "$E2E_TIMEOUT" sleeps_with_open "$answer" "$fifo"; then
    e2e_fail "the program did not wait for the FIFO's writer: $(<"$E2E_WORK/err")"
    kill "$answer" 2>/dev/null
    return 1
  fi
  cat "$E2E_SAMPLE" >"$fifo"
  STATUS=0
  wait "$answer" || STATUS=$?
  ((STATUS == 0)) || e2e_fail "a FIFO: status $STATUS"
  [[ $(<"$E2E_WORK/out") == "$expected" ]] || e2e_fail "a FIFO: '$(head -c 80 "$E2E_WORK/out")'"
  [[ ! -s $E2E_WORK/err ]] || e2e_fail "a FIFO: standard error '$(<"$E2E_WORK/err")'"
  # The writer first, as in `make-log >fifo & quarrymark fifo`.
  local writer
  { head -c 1280 "$E2E_SAMPLE" >"$fifo"; } &
  writer=$!
  run -c -f Logged "$fifo"
  # A writer that no reader took waits in its open for good.
  if ! e2e_until "$E2E_TIMEOUT" e2e_process_ended "$writer"; then
    e2e_fail "a FIFO written first: the writer was never read"
    kill "$writer"
  fi
  wait "$writer"
  [[ $STATUS == 0 && $OUT == "$(head -c 1280 "$E2E_SAMPLE" | "$E2E_BIN" -c -f Logged -)" ]] ||
    e2e_fail "a FIFO written first: status $STATUS, '$OUT'"
}

# Whether PID has read BYTES; a process that has ended never will.
has_read() {
  local read
  read=$(e2e_process_io "$1" rchar) || { E2E_WAIT_HOPELESS=1; return 1; }
  ((read >= $2))
}

# An answer that needs nothing of what it has read holds nothing of it, however long the pipe:
# the resident set after a million records is what it was after the first 64 thousand. Each
# case is LOG|STATUS|OUTPUT|ARGUMENTS..., OUTPUT a pattern: counts of sessions (the logon record of
# each kept for a moment at most), and whole sessions asked of a log whose records hold no logon
# record, so that its one session, which no caller's text chooses, is as long as the log.
check_answering_a_pipe_holds_nothing() {
  local fifo=$E2E_WORK/fifo
  e2e_make_log "$E2E_WORK/text" --records 1000000 --seed 3 || return 1
  e2e_make_log "$E2E_WORK/nul" --records 1000000 --shape nul || return 1
  local first=$((65536 * 64)) case
  for case in "text|0|^[1-9][0-9]*$|-c|-u|, TX " "text|0|^[1-9][0-9]*$|-c|-s|-f|Logged off" \
    "text|0|^[1-9][0-9]*$|-c|-S|1987-01-01" "nul|1|^$|-u|SMITH|-s|-f|x"; do
    local name expected pattern arguments
    IFS='|' read -r name expected pattern arguments <<<"$case"
    IFS='|' read -r -a arguments <<<"$arguments"
    local log=$E2E_WORK/$name size
    size=$(stat -c %s "$log")
    rm -f "$fifo"
    mkfifo "$fifo" || return 1
    "$E2E_BIN" "${arguments[@]}" - <"$fifo" >"$E2E_WORK/out" &
    local answer=$! writer
    exec {writer}>"$fifo"
    head -c "$first" "$log" >&"$writer"
    # Whole blocks are taken in as they come; the last one read waits for the rest of its bytes.
    e2e_until "$E2E_TIMEOUT" has_read "$answer" "$first" ||
      e2e_fail "${arguments[*]}: the first records were not read"
    local before after
    before=$(e2e_process_status "$answer" VmRSS)
    tail -c +$((first + 1)) "$log" >&"$writer"
    e2e_until "$E2E_TIMEOUT" has_read "$answer" "$size" ||
      e2e_fail "${arguments[*]}: the log was not read"
    after=$(e2e_process_status "$answer" VmRSS)
    exec {writer}>&-
    local status=0
    wait "$answer" || status=$?
    ((status == expected)) || e2e_fail "${arguments[*]}: status $status"
    [[ $(<"$E2E_WORK/out") =~ $pattern ]] ||
      e2e_fail "${arguments[*]}: the output is '$(<"$E2E_WORK/out")'"
    ((after - before < 2048)) ||
      e2e_fail "${arguments[*]}: the resident set grew from $before KiB to $after KiB"
  done
  ((E2E_CHECK_FAILED == 0))
}

# The JSON of sessions, read back by python's json module: each object's fields against the
# sample's records.
check_json_sessions_read_back() {
  command -v python3 >/dev/null || { e2e_fail "python3 is missing"; return 1; }
  run --find TERMNL4C.LZH --session --json "$E2E_SAMPLE"
  ((STATUS == 0)) || e2e_fail "status $STATUS"
  local checked
  checked=$(python3 - "$E2E_SAMPLE" "$E2E_WORK/out" <<'EOF'
import json, sys
sample, out = sys.argv[1], sys.argv[2]
records = open(sample, 'rb').read()
def text(n):
    return records[(n - 1) * 64:n * 64].decode('ascii').rstrip(' ')
sessions = [json.loads(line) for line in open(out, encoding='utf-8')]
firsts = []
for session in sessions:
    assert session['log'] == sample, session['log']
    logon = session['logon']
    assert logon['text'] == text(logon['record'])
    name, date, time = logon['name'], logon['date'], logon['time']
    assert logon['text'].startswith(name + '  ')
    assert len(date) == 10 and date.startswith('1987-'), date
    assert date[5:7] + '-' + date[8:] + '-' + date[2:4] in logon['text'], date
    assert time in logon['text'], time
    numbers = [r['record'] for r in session['records']]
    assert numbers[0] == logon['record'] and numbers == list(range(numbers[0], numbers[-1] + 1))
    for r in session['records']:
        assert r['text'] == text(r['record'])
        assert r['match'] == ('TERMNL4C.LZH' in r['text'])
    firsts.append(numbers[0])
assert firsts == sorted(firsts, reverse=True) and len(firsts) == 4, firsts
print(len(sessions))
EOF
  ) || { e2e_fail "the JSON did not read back"; return 1; }
  [[ $checked == 4 ]] || e2e_fail "read back $checked sessions"
}

# Waits until FILE holds the line TEXT.
holds_line() {
  grep -qxF -- "$2" "$1" 2>/dev/null
}
wait_for_line() {
  e2e_until "$E2E_TIMEOUT" holds_line "$1" "$2" && return 0
  e2e_fail "timed out waiting for '$2' in $1: $(tail -3 "$1" | tr '\n' '|')"
  return 1
}

# Appends records, each padded to 64 bytes, to LOG in one write.
append_records() {
  local log=$1
  shift
  printf '%-64s' "$@" >>"$log"
}

# --follow: each new match with its logon record as records come, a partial record only once it
# is whole; a truncation and a replacement said and followed; Ctrl-C ends it.
check_follow() {
  local dir=$E2E_WORK/follow
  mkdir -p "$dir"
  local log=$dir/CALLERS out=$dir/out err=$dir/err
  append_records "$log" "ANN ARBOR" "     Uploaded   X.ZIP"
  # Started in the background, by a shell that would have it ignore SIGINT.
  (
    trap - INT
    exec "$E2E_BIN" --find X.ZIP --follow "$dir" >"$out" 2>"$err"
  ) &
  local follower=$!
  wait_for_line "$out" "logon 1 ANN ARBOR" || { kill "$follower"; return 1; }
  append_records "$log" "     Downloaded X.ZIP 1"
  wait_for_line "$out" "match 3      Downloaded X.ZIP 1" || { kill "$follower"; return 1; }
  printf '%s' "     Downloaded X.Z" >>"$log"
  append_records "$log" "IP 2"  # the two writes make one whole record
  wait_for_line "$out" "match 4      Downloaded X.ZIP 2" || { kill "$follower"; return 1; }
  truncate -s 64 "$log"
  wait_for_line "$err" "quarrymark: $log: shrank; going on from its end" ||
    { kill "$follower"; return 1; }
  append_records "$log" "     Downloaded X.ZIP 3"
  wait_for_line "$out" "match 2      Downloaded X.ZIP 3" || { kill "$follower"; return 1; }
  append_records "$dir/new" "BOB BOW" "     Downloaded X.ZIP 4"
  mv "$dir/new" "$log"
  wait_for_line "$err" "quarrymark: $log: replaced; going on from its end" ||
    { kill "$follower"; return 1; }
  append_records "$log" "     Downloaded X.ZIP 5"
  wait_for_line "$out" "match 3      Downloaded X.ZIP 5" || { kill "$follower"; return 1; }
  [[ $(tail -1 "$out") == "logon 1 BOB BOW" ]] || e2e_fail "the last logon: $(tail -1 "$out")"
  grep -q 'X.ZIP 4' "$out" && e2e_fail "what the new log held before it was followed was written"
  kill -INT "$follower"
  local status=0
  wait "$follower" || status=$?
  ((status == 130)) || e2e_fail "status $status after SIGINT, expected 130"
  [[ $(wc -l <"$err") == 2 ]] || e2e_fail "standard error: $(<"$err")"
  ((E2E_CHECK_FAILED == 0))
}

# The host appending a million records at once, none of them a logon record: the follow writes
# them as it reads them, its peak resident set no higher than before, both where they go on a
# session printed and where a match at their end has the session they lie in printed whole.
# Each case is ARGUMENTS...|the answer's first line|the last line.
check_a_long_append_followed() {
  local dir=$E2E_WORK/long-append
  mkdir -p "$dir"
  local log=$dir/CALLERS out=$dir/out append=$dir/append
  {
    head -c $((1000000 * 64)) /dev/zero
    printf '%-64s' "     Uploaded   NEEDLE"
  } >"$append" || return 1
  local case fields
  for case in "-u|BOB|logon 3 BOB BOW|      1000004      Uploaded   NEEDLE" \
    "-s|-f|NEEDLE|match 2      Uploaded   NEEDLE|match 1000004      Uploaded   NEEDLE"; do
    IFS='|' read -r -a fields <<<"$case"
    local arguments=("${fields[@]:0:${#fields[@]}-2}") first=${fields[-2]} last=${fields[-1]}
    rm -f "$log"
    append_records "$log" "ANN ARBOR" "     Uploaded   NEEDLE" "BOB BOW"
    "$E2E_BIN" "${arguments[@]}" --follow "$log" >"$out" &
    local follower=$!
    wait_for_line "$out" "$first" || { kill "$follower"; return 1; }
    local before after
    before=$(e2e_process_status "$follower" VmHWM)
    # One write, seen at one look.
    dd if="$append" of="$log" bs="$(stat -c %s "$append")" count=1 oflag=append conv=notrunc \
      status=none || { kill "$follower"; return 1; }
    wait_for_line "$out" "$last" || { kill "$follower"; return 1; }
    after=$(e2e_process_status "$follower" VmHWM)
    kill "$follower"
    wait "$follower"
    ((after - before < 2048)) ||
      e2e_fail "${arguments[*]}: the peak resident set grew from $before KiB to $after KiB"
  done
  ((E2E_CHECK_FAILED == 0))
}

# ARGUMENTS... | standard error's first line
check_refused() {
  rm -f "$E2E_WORK/fifo-to-follow"
  mkfifo "$E2E_WORK/fifo-to-follow" || return 1
  local cases=(
    "--since|87-03-20|quarrymark: invalid date '87-03-20' for '--since': give YYYY-MM-DD or MM-DD-YY"
    "-u|X|-U|1987-02-30|quarrymark: invalid date '1987-02-30' for '--until': give YYYY-MM-DD or MM-DD-YY"
    "-f|X|-F|-|quarrymark: option '--follow' follows a LOG file, not standard input"
    "-f|X|-F|a|b|quarrymark: option '--follow' follows one LOG, not several"
    "-f|X|-F|$E2E_WORK/fifo-to-follow|quarrymark: $E2E_WORK/fifo-to-follow: a pipe is read once; --follow follows a file"
    "-u|X|--session|quarrymark: option '--session' works only with '--find'"
    "--count|quarrymark: option '--count' needs '--find', '--caller', '--since' or '--until'"
  )
  local entry fields
  for entry in "${cases[@]}"; do
    IFS='|' read -r -a fields <<<"$entry"
    run "${fields[@]:0:${#fields[@]}-1}"
    ((STATUS == 2)) || e2e_fail "${fields[*]}: status $STATUS"
    [[ ${ERR%%$'\n'*} == "${fields[-1]}" ]] || e2e_fail "${fields[*]}: '$ERR'"
    [[ -z $OUT ]] || e2e_fail "${fields[*]}: standard output '$OUT'"
  done
}

e2e_check "--caller prints each session of the caller whole, newest first, as the sample says" \
  check_a_callers_sessions
e2e_check "--since and --until print one day's sessions; --count counts them" \
  check_one_days_sessions
e2e_check "--session prints each session holding a match whole, the match marked" \
  check_a_session_in_full
e2e_check "several logs are answered in turn behind their paths; a missing one gives status 2" \
  check_several_logs
e2e_check "- reads standard input from a pipe, as the file is answered" \
  check_standard_input_from_a_pipe
e2e_check "a FIFO or <(cmd) as LOG is read as standard input is, a FIFO's writer waited for" \
  check_a_pipe_named_as_the_log
e2e_check "an answer from a pipe that needs nothing of what it has read holds nothing of it" \
  check_answering_a_pipe_holds_nothing
e2e_check "the JSON of sessions reads back with python's json, field by field" \
  check_json_sessions_read_back
e2e_check "--follow prints new matches as records come, through a truncation and a replacement" \
  check_follow
e2e_check "a follow of a million records appended at once holds little of them" \
  check_a_long_append_followed
e2e_check "bad dates, --follow with -, a FIFO or two logs, --session without --find: status 2" \
  check_refused
e2e_finish
