#!/usr/bin/env bash
# Whatever CALLERS is, the program neither hangs nor crashes, and never changes it. Things that
# are no log (a directory, a removed current directory, a dangling link, a link loop, a FIFO,
# links to /dev/zero and /dev/null, a socket) end the program with their message on the screen,
# then the path and the system's reason on standard error, and status 1. A log the host appends to while it is listed or browsed,
# one shrunk to half while the listing is paused, a sparse log of 5 GiB and a log of random bytes
# are searched and browsed; after each, the log's bytes and modification time are as they were.
# Arguments: the quarrymark binary, a work directory.
# E2E_SPARSE_FULL=1 also measures a search through the whole 5 GiB log (minutes; give a larger
# E2E_BUDGET).

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"
trap 'remove_big_logs; e2e_cleanup' EXIT

NEEDLE=HOSTILE.ZIP
BIG_RECORDS=1000000
BIG_LOG=$E2E_WORK/callers-1m
SPARSE_SIZE=5G

remove_big_logs() {
  rm -f "$BIG_LOG"
  find "$E2E_WORK" -maxdepth 2 -name CALLERS -type f -delete 2>/dev/null
}

# The text of record N of FILE.
record_text() {
  dd if="$2" bs=64 skip=$(($1 - 1)) count=1 status=none
}

# The search stops at record N, its text in yellow on the row of its number or, for a number of
# five digits or more, on the row below; sets STOP_ROW to the row of the text.
wait_stop_at() {
  local number=$1
  e2e_poll "$E2E_TIMEOUT" stop_shown "$number" ||
    { e2e_fail "no stop at record $number"; e2e_dump_screen; return 1; }
  e2e_grab || return 1
  local before=${E2E_CH[STOP_ROW]%%"$NEEDLE"*}
  e2e_expect_colour "$STOP_ROW" $((${#before} + 1)) yellow blue
}

stop_shown() {
  local number=$1 row
  for ((row = 1; row <= 24; ++row)); do
    [[ ${E2E_ROWS[row]} == *"$NEEDLE"* ]] || continue
    if [[ ${E2E_ROWS[row]} == " $number "* ]] ||
      { ((row > 1)) && [[ ${E2E_ROWS[row - 1]} =~ ^\ $number\ +$ ]]; }; then
      STOP_ROW=$row
      return 0
    fi
  done
  return 1
}

# Waits for rows 1 to 23 to show a browser page of records with numbers of up to four digits from
# record TOP of LOG down, each row the record line as the file holds the record now.
wait_short_page() {
  local top=$1 log=$2 row number text
  PAGE_ROWS=()
  for ((row = 1; row <= 23 && top - row + 1 >= 1; ++row)); do
    number=$((top - row + 1))
    text=$(record_text "$number" "$log" | tr '\0' ' ')
    printf -v 'PAGE_ROWS[row]' '%-6s%s' " $number " "$text"
  done
  e2e_poll "$E2E_TIMEOUT" page_shown && return 0
  e2e_fail "no page from record $top: $PAGE_MISMATCH"
  e2e_dump_screen
  return 1
}

PAGE_MISMATCH=''
page_shown() {
  local row
  for row in "${!PAGE_ROWS[@]}"; do
    if [[ ${E2E_ROWS[row]:0:70} != "${PAGE_ROWS[row]}" ]]; then
      PAGE_MISMATCH="row $row is '${E2E_ROWS[row]}', expected '${PAGE_ROWS[row]}'"
      return 1
    fi
  done
}

# ---------------------------------------------------------------------------------------------
# Things that are no log

# Status 1, and on standard error "quarrymark: CALLERS: REASON": in the shell's screen right
# above the EXIT line.
expect_ended_with_reason() {
  local reason="quarrymark: CALLERS: $1"
  [[ $E2E_EXIT == 1 ]] || e2e_fail "exit status $E2E_EXIT, expected 1"
  local line=${E2E_ROWS[E2E_EXIT_ROW - 1]}
  [[ ${line%"${line##*[! ]}"} == "$reason" ]] ||
    e2e_fail "the shell shows '$line' above the EXIT line, expected '$reason'"
  [[ $(e2e_pane_info alternate_on) == 0 ]] || e2e_fail "the alternate screen is still on"
  ((E2E_CHECK_FAILED == 0)) || e2e_dump_screen
  ((E2E_CHECK_FAILED == 0))
}

make_directory() { mkdir CALLERS; }
make_dangling_link() { ln -s missing-log CALLERS; }
make_link_loop() { ln -s CALLERS CALLERS; }
make_fifo() { mkfifo CALLERS; }
make_link_to_zero() { ln -s /dev/zero CALLERS; }
make_link_to_null() { ln -s /dev/null CALLERS; }
make_socket() {
  perl -MIO::Socket::UNIX -e \
    'IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => "CALLERS", Listen => 1) or die "$!\n"'
}

check_no_log() {
  local make=$1 mode=$2 message=$3 reason=$4
  e2e_open_pane 80 25 || return 1
  (cd "$E2E_DIR" && "$make") || { e2e_fail "$make failed"; return 1; }
  e2e_keep_fingerprint "$E2E_DIR/CALLERS"
  e2e_start_program || return 1
  if [[ $mode == search ]]; then e2e_search_for "$NEEDLE" || return 1; else e2e_keys 2; fi
  e2e_wait_failure "$message" || return 1
  e2e_answer_last_key || return 1
  expect_ended_with_reason "$reason" || return 1
  e2e_expect_fingerprint_kept "$E2E_DIR/CALLERS"
  [[ -e $E2E_DIR/missing-log ]] && e2e_fail "the link's target was created"
  ((E2E_CHECK_FAILED == 0))
}

check_removed_directory() {
  e2e_open_pane 80 25 || return 1
  e2e_start_program "q=\$PWD/quarrymark; mkdir gone; cd gone; rmdir ../gone; \$q; echo \"EXIT=\$?\"" ||
    return 1
  e2e_search_for "$NEEDLE" || return 1
  e2e_wait_failure "Path not found" || return 1
  e2e_answer_last_key || return 1
  expect_ended_with_reason "No such file or directory" || return 1
  [[ -e $E2E_DIR/gone ]] && e2e_fail "the removed directory is back"
  ((E2E_CHECK_FAILED == 0))
}

# ---------------------------------------------------------------------------------------------
# Logs that change, that are huge or that hold random bytes

big_log() {
  [[ -f $BIG_LOG ]] && return 0
  e2e_make_log "$BIG_LOG" --records "$BIG_RECORDS" --seed 11 --needle "$NEEDLE" \
    --needle-at $((BIG_RECORDS - 5)) --needle-at 10
}

# Copies the 1-million-record log into the work directory as CALLERS and searches it for the
# needle, up to the first stop, near its top.
stop_first_in_big_log() {
  e2e_open_pane 80 25 || return 1
  big_log && cp "$BIG_LOG" "$E2E_DIR/CALLERS" || return 1
  e2e_start_program || return 1
  e2e_search_for "$NEEDLE" || return 1
  wait_stop_at $((BIG_RECORDS - 5))
}

# A search stops near the top of the 1-million-record log; the host appends 1000 records
# meanwhile; the listing goes on from where it stopped, through the records the log had when it
# was opened, to the other stop at record 10 and the end.
check_appended_while_listed() {
  stop_first_in_big_log || return 1
  [[ ${E2E_ROWS[1]} == " $BIG_RECORDS "* ]] || e2e_fail "the listing does not begin at record $BIG_RECORDS"
  "$MAKE_CALLERS" --records 1000 --seed 12 >>"$E2E_DIR/CALLERS" || return 1
  e2e_keep_fingerprint "$E2E_DIR/CALLERS"
  e2e_keys Space
  wait_stop_at 10 || return 1
  e2e_keys Space
  local first
  first=$(record_text 1 "$E2E_DIR/CALLERS")
  e2e_wait_text 23 1 " 1    $first" || return 1
  e2e_keys Space
  e2e_wait_title_screen || return 1
  e2e_quit 3 || return 1
  e2e_expect_fingerprint_kept "$E2E_DIR/CALLERS"
}

# The browser keeps the record count of its open: after the host appends 100 records, Home still
# shows the last record of that count, read afresh; the next visit starts from the new last one.
check_appended_while_browsed() {
  local log
  e2e_open_pane 80 25 || return 1
  log=$E2E_DIR/CALLERS
  e2e_make_log "$log" --records 5000 --seed 13 || return 1
  e2e_start_program || return 1
  e2e_start_browsing || return 1
  e2e_keys Home
  wait_short_page 5000 "$log" || return 1
  "$MAKE_CALLERS" --records 100 --seed 14 >>"$log" || return 1
  e2e_keep_fingerprint "$log"
  e2e_keys End
  wait_short_page 23 "$log" || return 1
  e2e_keys Home
  e2e_poll "$E2E_TIMEOUT" e2e_text_is_at 1 1 " 5000 " || { e2e_fail "Home went elsewhere"; return 1; }
  wait_short_page 5000 "$log" || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_start_browsing || return 1
  e2e_keys Home
  wait_short_page 5100 "$log" || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit 3 || return 1
  e2e_expect_fingerprint_kept "$log"
}

# Every record number on the screen is above N.
numbers_above() {
  local row
  for ((row = 1; row <= 25; ++row)); do
    if [[ ${E2E_ROWS[row]} =~ ^\ ([0-9]+)\  ]] && ((BASH_REMATCH[1] <= $1)); then
      e2e_fail "record ${BASH_REMATCH[1]} was listed"
      return 1
    fi
  done
}

# Shrunk to half while the search waits at its first stop: the listing goes on, ends where the
# records end, and waits for its last key; the stop at record 10 never comes.
check_truncated_while_paused() {
  stop_first_in_big_log || return 1
  truncate -s $((BIG_RECORDS * 64 / 2)) "$E2E_DIR/CALLERS" || return 1
  e2e_keep_fingerprint "$E2E_DIR/CALLERS"
  e2e_keys Space
  e2e_wait_settled || { e2e_fail "the listing does not end at its last key"; return 1; }
  stop_shown 10 && e2e_fail "a stop at record 10 after the shrink"
  numbers_above $((BIG_RECORDS / 2)) || { e2e_dump_screen; return 1; }
  e2e_keys Space
  e2e_wait_title_screen || { e2e_fail "the listing did not end at its last key"; return 1; }
  e2e_quit 3 || return 1
  e2e_expect_fingerprint_kept "$E2E_DIR/CALLERS"
}

# Rows of a browser page of records with eight-digit numbers, TOP first: rows 1 to 23 hold the
# numbers TOP down to TOP - 22, each with its record behind it.
expect_long_page() {
  local top=$1 row number
  for ((row = 1; row <= 23; ++row)); do
    number=$((top - row + 1))
    [[ ${E2E_ROWS[row]} == " $number "* ]] || return 1
  done
}

wait_long_page() {
  e2e_poll "$E2E_TIMEOUT" expect_long_page "$1" && return 0
  e2e_fail "no page from record $1"
  e2e_dump_screen
  return 1
}

# 5 GiB of NULs but for one record near the end: record numbers above 2^26 print exactly, the
# browser's Home, PgUp and End work at once, and a search stops at the record within moments.
check_sparse_log() {
  e2e_open_pane 80 25 || return 1
  local log=$E2E_DIR/CALLERS count needle_at text
  truncate -s "$SPARSE_SIZE" "$log" || return 1
  count=$(($(stat -c %s "$log") / 64))
  needle_at=$((count - 15))
  printf -v text '%-64s' "     Uploaded   $NEEDLE  123456 bytes Zmodem"
  printf '%s' "$text" | dd of="$log" bs=64 seek=$((needle_at - 1)) conv=notrunc status=none
  ((count > 1 << 26)) || { e2e_fail "only $count records"; return 1; }
  e2e_keep_fingerprint "$log" no-digest
  e2e_start_program || return 1
  e2e_start_browsing || return 1
  e2e_keys Home
  wait_long_page "$count" || return 1
  e2e_expect_text 16 1 " $needle_at $text"
  e2e_keys PPage
  wait_long_page "$count" || return 1
  e2e_keys End
  e2e_poll "$E2E_TIMEOUT" e2e_text_is_at 23 1 " 1 " || { e2e_fail "End does not show record 1"; return 1; }
  e2e_expect_text 1 1 " 23 "
  e2e_keys PPage
  e2e_poll "$E2E_TIMEOUT" e2e_text_is_at 1 1 " 46 " || { e2e_fail "PgUp does not show 46"; return 1; }
  e2e_keys Home
  wait_long_page "$count" || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_search_for "$NEEDLE" || return 1
  wait_stop_at "$needle_at" || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  if [[ ${E2E_SPARSE_FULL-} == 1 ]]; then
    search_for NOSUCHFILE.ZIP || return 1
    local start=$EPOCHSECONDS
    e2e_wait_text 23 1 " 1 " $((E2E_END_MS / 1000 - EPOCHSECONDS)) || return 1
    echo "     (the search through all $count records took $((EPOCHSECONDS - start)) s)"
    e2e_keys Space
    e2e_wait_title_screen || return 1
  fi
  e2e_quit 3 || return 1
  e2e_expect_fingerprint_kept "$log" no-digest
}

# 2000 records of random bytes, one of them a record that names the needle: the search stops
# there and lists the rest; the browser's keys all answer; the program then quits.
check_random_log() {
  e2e_open_pane 80 25 || return 1
  local log=$E2E_DIR/CALLERS text key
  perl -e 'srand(shift); print map { chr int rand 256 } 1 .. 64 * 2000' 17 >"$log"
  printf -v text '%-64s' "     Uploaded   $NEEDLE  123456 bytes Zmodem"
  # Record 1500.
  printf '%s' "$text" | dd of="$log" bs=64 seek=1499 conv=notrunc status=none
  (($(grep -c -a -F "$NEEDLE" "$log") == 1)) || { e2e_fail "the needle is not in the log once"; return 1; }
  e2e_keep_fingerprint "$log"
  e2e_start_program || return 1
  e2e_search_for "$NEEDLE" || return 1
  wait_stop_at 1500 || return 1
  # On to the end, where a key brings the title screen back.
  e2e_keys Space
  e2e_keys Space
  e2e_wait_title_screen || { e2e_fail "the listing did not end"; return 1; }
  e2e_start_browsing || return 1
  for key in Home NPage PPage End Up Down Down NPage Home Up; do
    e2e_keys "$key"
  done
  e2e_keys Escape
  e2e_wait_title_screen || { e2e_fail "the browser did not leave at Esc"; return 1; }
  e2e_quit 3 || return 1
  e2e_expect_fingerprint_kept "$log"
}

e2e_check "a directory named CALLERS: Path/File access error, status 1" \
  check_no_log make_directory browse "Path/File access error" "Is a directory"
e2e_check "the current directory removed: Path not found, status 1" check_removed_directory
e2e_check "a dangling link named CALLERS: Path not found, no target made, status 1" \
  check_no_log make_dangling_link browse "Path not found" "No such file or directory"
e2e_check "a link loop named CALLERS: Path not found, status 1" \
  check_no_log make_link_loop search "Path not found" "Too many levels of symbolic links"
e2e_check "a FIFO named CALLERS: Path/File access error at once, status 1" \
  check_no_log make_fifo search "Path/File access error" "Not a regular file"
e2e_check "CALLERS linked to /dev/zero: Path/File access error, status 1" \
  check_no_log make_link_to_zero browse "Path/File access error" "Not a regular file"
e2e_check "CALLERS linked to /dev/null: Path/File access error, status 1" \
  check_no_log make_link_to_null search "Path/File access error" "Not a regular file"
e2e_check "a socket named CALLERS: Path/File access error, status 1" \
  check_no_log make_socket browse "Path/File access error" "No such device or address"
e2e_check "1,000,000 records, 1000 appended during a stop: listed to the end, log kept" \
  check_appended_while_listed
e2e_check "5000 records, 100 appended while browsed: Home keeps the count, next visit sees them" \
  check_appended_while_browsed
e2e_check "1,000,000 records shrunk to half during a stop: the listing ends, log kept" \
  check_truncated_while_paused
e2e_check "a sparse log of 5 GiB: numbers above 2^26, Home, PgUp, End, a stop near its end" \
  check_sparse_log
e2e_check "2000 records of random bytes: searched and browsed, log kept" check_random_log
e2e_finish
