#!/usr/bin/env bash
# The browser as a user runs it in tmux: the help screen cell for cell, the blank screen after the
# first key, then the pages of the bundled sample at Home, End, PgUp, PgDn, Up and Down, each
# checked against the log's bytes; keys that are no command beep and leave the page; Esc brings
# the title screen back. A 10-record log shows blank records at End.
# Arguments: the quarrymark binary, a work directory.

# The checks are functions that e2e_check calls.
# shellcheck disable=SC2317,SC2119
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

SAMPLE=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../sample/CALLERS")
MAKE_CALLERS=$(dirname "$E2E_BIN")/tools/make_callers
PAGE_LENGTH=23


wait_help_screen() {
  e2e_want_fill 80 25 ' ' any blue
  e2e_want_text 4 4 "Browse callers file with special keys" white blue
  e2e_want_text 6 7 "Esc  = quit" white blue
  e2e_want_text 7 7 "Home = top of file" white blue
  e2e_want_text 8 7 "End  = end of file" white blue
  e2e_want_text 9 7 "PgUp = previous 25 lines" white blue
  e2e_want_text 10 7 "PgDn = next 25 lines" white blue
  e2e_want_text 11 9 "↑  = back 1 line" white blue
  e2e_want_text 12 9 "↓  = down 1 line" white blue
  e2e_want_text 14 4 "Press any key to start.." white blue
  e2e_wait_screen
}

# The browser's position: the next record to show, as a page has left it; the open sets it to the
# record count.
NEXT_RECORD=0

# Moves NEXT_RECORD as the browser does for KEY (a tmux key name).
apply_key() {
  case $1 in
    Home) NEXT_RECORD=$RECORD_COUNT ;;
    End) NEXT_RECORD=$PAGE_LENGTH ;;
    PPage) ((NEXT_RECORD += 46, NEXT_RECORD > RECORD_COUNT)) && NEXT_RECORD=$RECORD_COUNT ;;
    NPage) ((NEXT_RECORD < PAGE_LENGTH)) && NEXT_RECORD=$PAGE_LENGTH ;;
    Up) ((NEXT_RECORD += 24, NEXT_RECORD > RECORD_COUNT)) && NEXT_RECORD=$RECORD_COUNT ;;
    Down) ((NEXT_RECORD += 22, NEXT_RECORD < PAGE_LENGTH)) && NEXT_RECORD=$PAGE_LENGTH ;;
  esac
  return 0
}

# The page shown from NEXT_RECORD down, into the expected screen; leaves NEXT_RECORD below it.
# Records past the end of the log show as their numbers alone.
want_page() {
  local row
  e2e_want_fill 80 25 ' ' any blue
  for ((row = 1; row <= PAGE_LENGTH && NEXT_RECORD >= 1; ++row, --NEXT_RECORD)); do
    e2e_want_text "$row" 1 " $NEXT_RECORD " white blue
    e2e_want_text "$row" 7 "${RECORDS[NEXT_RECORD]-}" white blue
  done
  PAGE_TOP=$((NEXT_RECORD + row - 1))
}

# Presses KEY and waits for its page. When the page is the one already shown, a key that beeps
# follows it: once the bell sounds, the program has taken KEY.
press_for_page() {
  local key=$1 previous_top=$PAGE_TOP
  apply_key "$key"
  want_page
  e2e_keys "$key"
  if [[ $PAGE_TOP == "$previous_top" ]]; then
    local bells
    bells=$(e2e_bell_count)
    e2e_keys x
    e2e_wait_bells $((bells + 1)) || return 1
  fi
  e2e_wait_screen || { e2e_fail "no page from record $PAGE_TOP after $key"; return 1; }
}

# Opens a pane with LOG as its CALLERS, starts the browser and passes the help screen with Home,
# which only starts it: the screen stays blank.
start_browser() {
  local log=$1
  e2e_open_pane 80 25 || return 1
  cp "$log" "$E2E_DIR/CALLERS" || return 1
  e2e_load_records "$log" || return 1
  e2e_record_output
  e2e_shell "$E2E_RUN"
  e2e_wait_title_screen || return 1
  e2e_keys 2
  wait_help_screen || return 1
  e2e_keys Home
  e2e_want_fill 80 25 ' ' any blue
  e2e_wait_screen || return 1
  sleep 0.3
  e2e_grab_is_wanted || { e2e_fail "the first key did more than start"; return 1; }
  NEXT_RECORD=$RECORD_COUNT
  PAGE_TOP=none
}

leave_browser() {
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_keys q
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q, expected 0"
}

check_help_screen() {
  e2e_open_pane 80 25 || return 1
  cp "$SAMPLE" "$E2E_DIR/CALLERS" || return 1
  e2e_shell "$E2E_RUN"
  e2e_wait_title_screen || return 1
  e2e_keys 2
  wait_help_screen || return 1
  e2e_keys x
  e2e_want_fill 80 25 ' ' any blue
  e2e_wait_screen || return 1
  leave_browser
}

# The keys in an order that reaches both ends and repeats a page at each of them; the first,
# Down, shows 22 blank records past the end above the last one.
check_page_through_sample() {
  start_browser "$SAMPLE" || return 1
  local key
  for key in Down Home NPage PPage PPage Up Down Up NPage End NPage Down Up End PPage; do
    press_for_page "$key" || return 1
  done
  e2e_keep_grab
  local bells
  bells=$(e2e_bell_count)
  for key in F1 x; do
    e2e_keys "$key"
    e2e_wait_bells $((++bells)) || { e2e_fail "no bell at $key"; return 1; }
  done
  e2e_grab && e2e_expect_unchanged || return 1
  leave_browser
}

check_ten_records() {
  local log=$E2E_WORK/callers-10
  [[ -x $MAKE_CALLERS ]] || { e2e_fail "no generator at $MAKE_CALLERS"; return 1; }
  "$MAKE_CALLERS" --records 10 --seed 3 --out "$log" ||
    { e2e_fail "make_callers failed"; return 1; }
  start_browser "$log" || return 1
  ((RECORD_COUNT == 10)) || { e2e_fail "the log has $RECORD_COUNT records"; return 1; }
  local key
  for key in End Home NPage; do
    press_for_page "$key" || return 1
  done
  leave_browser
}

e2e_check "help screen cell for cell, then a blank screen" check_help_screen
e2e_check "the sample paged with Home, End, PgUp, PgDn, Up and Down; F1 and x beep; Esc" \
  check_page_through_sample
e2e_check "10 records: End and PgDn show 23 to 1 with 23 to 11 blank, Home 10 to 1" \
  check_ten_records
e2e_finish
