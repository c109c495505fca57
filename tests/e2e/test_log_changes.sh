#!/usr/bin/env bash
# The search shows the log as it is. While the listing waits at a stop the host truncates the log,
# or rewrites it in place with other records of the same size: after the key, what is listed is
# what the file holds then (the truncated listing ends at once; the rewritten one stops at the new
# match and not at the removed one). A read error in the middle of the listing shows "Device I/O
# error" below the records listed just before it, as when every line is printed.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

BAD_SECTOR=$(dirname "$E2E_BIN")/tests/e2e/qm_bad_sector.so
NEEDLE=CHANGED.ZIP
RECORDS_IN_LOG=3000

# A log of RECORDS_IN_LOG records into FILE; OPTIONS... as make_callers takes them.
make_log() {
  local file=$1
  shift
  e2e_make_log "$file" --records "$RECORDS_IN_LOG" "$@"
}

# The expected screen of the listing once record LAST is listed, the listing having begun at
# record FIRST: the last 23 record lines of RECORDS on rows 1 to 23, those holding the needle in
# yellow, the cursor's blank row 24 and row 25 below.
want_listing() {
  local first=$1 last=$2 top n row=1 colour
  top=$((last + 22 < first ? last + 22 : first))
  e2e_want_fill 80 25 ' ' any blue
  for ((n = top; n >= last; --n, ++row)); do
    colour=white
    [[ ${RECORDS[n]} == *"$NEEDLE"* ]] && colour=yellow
    e2e_want_text "$row" 1 "$(printf '%-6s' " $n ")" white blue
    e2e_want_text "$row" 7 "${RECORDS[n]}" "$colour" blue
  done
}

# The search stopped at record 2990, where the host changes the log with CHANGE (a function).
stop_and_change() {
  local change=$1 log
  e2e_open_pane 80 25 || return 1
  log=$E2E_DIR/CALLERS
  make_log "$log" --seed 31 --needle "$NEEDLE" --needle-at 2990 --needle-at 1000 || return 1
  e2e_load_records "$log" || return 1
  e2e_start_program || return 1
  e2e_search_for "$NEEDLE" || return 1
  want_listing "$RECORDS_IN_LOG" 2990
  e2e_wait_screen || { e2e_fail "no stop at record 2990"; return 1; }
  "$change" "$log" || { e2e_fail "$change failed"; return 1; }
}

truncate_to_2000() {
  truncate -s $((2000 * 64)) "$1"
}

# The next record, 2989, is gone: the key ends the listing, and the one after it leaves the
# search. Read from the block read before the stop, the listing would go on to a stop at 1000.
check_truncated_at_stop() {
  stop_and_change truncate_to_2000 || return 1
  e2e_keys Space
  e2e_keys Space
  e2e_wait_title_screen || { e2e_fail "the listing went on past the truncation"; return 1; }
  e2e_quit 3 || return 1
  (($(stat -c %s "$E2E_DIR/CALLERS") == 2000 * 64)) || e2e_fail "the log's size changed"
}

rewrite_in_place() {
  make_log "$E2E_WORK/rewritten" --seed 32 --needle "$NEEDLE" --needle-at 2500 &&
    dd if="$E2E_WORK/rewritten" of="$1" conv=notrunc status=none
}

# Same size, other records: the listing goes on with the new ones, stops at the new match and
# not at the removed one.
check_rewritten_at_stop() {
  stop_and_change rewrite_in_place || return 1
  e2e_load_records "$E2E_DIR/CALLERS" || return 1
  e2e_keys Space
  want_listing 2989 2500
  e2e_wait_screen || { e2e_fail "no stop at record 2500 of the rewritten log"; return 1; }
  e2e_keys Space
  want_listing 2499 1
  e2e_wait_screen || { e2e_fail "the rewritten log was not listed to its end"; return 1; }
  e2e_keys Space
  e2e_wait_title_screen || return 1
  e2e_quit 3 || return 1
  cmp -s "$E2E_WORK/rewritten" "$E2E_DIR/CALLERS" || e2e_fail "the log changed"
}

# A bad sector inside record 1500: the message, a blank row and the key prompt stand below the
# records listed before it, 1521 to 1501; after a key the program ends with status 1 and the
# path and the system's reason on standard error.
check_read_error() {
  local log message="Device I/O error in module QUARRYMK at address 1B04:00A7"
  [[ -f $BAD_SECTOR ]] || { e2e_fail "no bad-sector library at $BAD_SECTOR"; return 1; }
  e2e_open_pane 80 25 || return 1
  log=$E2E_DIR/CALLERS
  make_log "$log" --seed 33 || return 1
  e2e_load_records "$log" || return 1
  # A sanitizer build checks that its runtime comes first; the preloaded library needs none.
  e2e_start_program "LD_PRELOAD=$(printf %q "$BAD_SECTOR") QM_BAD_BYTE=$((1499 * 64 + 30)) \
ASAN_OPTIONS=verify_asan_link_order=0 $E2E_RUN" || return 1
  e2e_search_for NOSUCHFILE.ZIP || return 1
  want_listing 1521 1501
  e2e_want_text 22 1 "$message" white blue
  e2e_want_text 24 1 "Hit any key to return to system" white blue
  e2e_wait_screen || return 1
  e2e_answer_last_key || return 1
  [[ $E2E_EXIT == 1 ]] || e2e_fail "exit status $E2E_EXIT, expected 1"
  local line=${E2E_ROWS[E2E_EXIT_ROW - 1]} reason="quarrymark: CALLERS: Input/output error"
  [[ ${line%"${line##*[! ]}"} == "$reason" ]] ||
    e2e_fail "the shell shows '$line' above the EXIT line, expected '$reason'"
  ((E2E_CHECK_FAILED == 0))
}

e2e_check "the log truncated during a stop: the key ends the listing" check_truncated_at_stop
e2e_check "the log rewritten in place during a stop: the new records, the new stop" \
  check_rewritten_at_stop
e2e_check "a read error mid-listing: its message below the records listed before it" \
  check_read_error
e2e_finish
