#!/usr/bin/env bash
# Every record line is one row. A log of 10,030 records paged with Home, PgDn, End and Up shows
# every record of each page on its own row, five-digit numbers followed by their record on the
# same row. A listing of records whose control bytes move the cursor leaves the screen exactly as
# printing every line does: no text left over beyond column 70 (the log of 24 records with text
# in columns 73-80, a record that homes the cursor, then 100 plain ones).
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# The expected screen of record lines TOP down to BOTTOM of RECORDS on rows 1 and below, white on
# blue, the rest of the screen blank: the number in columns 1-6 and the record from column 7, or
# behind a wider number the record right after its trailing blank.
want_record_lines() {
  local top=$1 bottom=$2 n row=1 number
  e2e_want_fill 80 25 ' ' any blue
  for ((n = top; n >= bottom; --n, ++row)); do
    printf -v number '%-6s' " $n "
    e2e_want_text "$row" 1 "$number${RECORDS[n]}" white blue
  done
}

# The browser on 10,030 records: each key's page shows its 23 records, one row each.
check_five_digit_pages() {
  e2e_open_pane 80 25 || return 1
  e2e_make_log "$E2E_DIR/CALLERS" --records 10030 --seed 21 || return 1
  e2e_load_records "$E2E_DIR/CALLERS" || return 1
  e2e_start_program || return 1
  e2e_start_browsing || return 1
  local step key top
  for step in Home:10030 NPage:10007 NPage:9984 End:23 Up:24 Home:10030; do
    key=${step%:*} top=${step#*:}
    e2e_keys "$key"
    want_record_lines "$top" $((top - 22))
    e2e_wait_screen || { e2e_fail "$key does not show records $top to $((top - 22))"; return 1; }
  done
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit 3
}

# Listed newest first: 24 records of an A, 9 tabs, 8 Z and 46 bells (the Z in columns 73-80), a
# record that homes the cursor (byte 11 and 63 blanks), then 100 plain records. Printing every
# line scrolls the Z rows away: the final screen is records 23 to 1 and nothing else.
check_cursor_moves_leave_no_stale_text() {
  local log newest z home n
  e2e_open_pane 80 25 || return 1
  log=$E2E_DIR/CALLERS
  e2e_make_log "$log" --records 100 --seed 22 || return 1
  e2e_load_records "$log" || return 1
  printf -v home '\v%63s' ''
  printf -v z 'A\t\t\t\t\t\t\t\t\tZZZZZZZZ%46s' ''
  z=${z// /$'\a'}
  newest=$home
  for ((n = 0; n < 24; ++n)); do
    newest+=$z
  done
  printf '%s' "$newest" >>"$log"
  (($(stat -c %s "$log") == 125 * 64)) || { e2e_fail "the log is not 125 records"; return 1; }
  e2e_start_program || return 1
  e2e_search_for NOSUCHFILE.ZIP || return 1
  want_record_lines 23 1
  e2e_wait_screen || { e2e_fail "the final screen is not that of printing every line"; return 1; }
  e2e_keys Space
  e2e_wait_title_screen || return 1
  e2e_quit 3
}

e2e_check "10,030 records paged with Home, PgDn, End and Up: every record on its own row" \
  check_five_digit_pages
e2e_check "records that move the cursor: the final screen of printing every line, no stale text" \
  check_cursor_moves_leave_no_stale_text
e2e_finish
