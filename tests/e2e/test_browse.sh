#!/usr/bin/env bash
# The browser as a user runs it in tmux: the help screen cell for cell, the blank screen after the
# first key, then the pages of the bundled sample at Home, End, PgUp, PgDn, Up and Down, each
# the log's records cell for cell; keys that are no command beep and leave the page; Esc brings
# the title screen back. A 10-record log shows blank records at End.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# Each key in turn and the record at the top of the page it shows. The keys reach both ends and
# repeat a page at each of them; the first, Down, shows 22 blank records past the end above the
# last one. The pages are screens/browse-sample-TOP.screen.
SAMPLE_PAGES=(
  "Down 3022" "Home 3000" "NPage 2977" "PPage 3000" "PPage 3000" "Up 3000" "Down 2999"
  "Up 3000" "NPage 2977" "End 23" "NPage 23" "Down 23" "Up 24" "End 23" "PPage 46"
)
# The same for a log of 10 records: the pages hold records 23 (blank) to 1, or 10 to 1.
TEN_RECORD_PAGES=("End 23" "Home 10" "NPage 23")

wait_sample_page() {
  e2e_wait_golden "browse-sample-$1"
}

# The page of the log's records from TOP down, 23 of them at most; records past the end of the
# log show as their numbers alone.
wait_built_page() {
  local n=$1 row
  e2e_want_fill 80 25 ' ' any blue
  for ((row = 1; row <= 23 && n >= 1; ++row, --n)); do
    e2e_want_text "$row" 1 " $n " white blue
    e2e_want_text "$row" 7 "${RECORDS[n]-}" white blue
  done
  e2e_wait_screen
}

# Presses each KEY of "KEY TOP"... and waits for its page with WAIT_PAGE TOP. When the page is
# the one already shown, a key that beeps follows: once the bell sounds, the program has taken KEY.
press_for_pages() {
  local wait_page=$1 entry key top shown=none bells
  shift
  for entry in "$@"; do
    read -r key top <<<"$entry"
    e2e_keys "$key"
    if [[ $top == "$shown" ]]; then
      bells=$(e2e_bell_count)
      e2e_keys x
      e2e_wait_bells $((bells + 1)) || return 1
    fi
    "$wait_page" "$top" || { e2e_fail "no page from record $top after $key"; return 1; }
    shown=$top
  done
}

# Opens a pane with LOG as its CALLERS, starts the browser and passes the help screen with Home,
# which only starts it: the screen stays blank.
start_browser() {
  local log=$1
  e2e_open_pane 80 25 || return 1
  cp "$log" "$E2E_DIR/CALLERS" || return 1
  e2e_load_records "$log" || return 1
  e2e_record_output
  e2e_start_program || return 1
  e2e_start_browsing Home || return 1
  e2e_wait_idle || return 1
  e2e_screen_is "$E2E_SCREENS/blank.screen" ||
    { e2e_fail "the first key did more than start"; return 1; }
}

leave_browser() {
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit q
}

check_help_screen() {
  e2e_open_pane 80 25 || return 1
  cp "$E2E_SAMPLE" "$E2E_DIR/CALLERS" || return 1
  e2e_start_program || return 1
  e2e_start_browsing x || return 1
  leave_browser
}

check_page_through_sample() {
  start_browser "$E2E_SAMPLE" || return 1
  press_for_pages wait_sample_page "${SAMPLE_PAGES[@]}" || return 1
  e2e_grab && e2e_keep_grab || return 1
  local bells key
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
  e2e_make_log "$log" --records 10 --seed 3 || return 1
  start_browser "$log" || return 1
  ((RECORD_COUNT == 10)) || { e2e_fail "the log has $RECORD_COUNT records"; return 1; }
  press_for_pages wait_built_page "${TEN_RECORD_PAGES[@]}" || return 1
  leave_browser
}

e2e_check "help screen cell for cell, then a blank screen" check_help_screen
e2e_check "the sample paged with Home, End, PgUp, PgDn, Up and Down; F1 and x beep; Esc" \
  check_page_through_sample
e2e_check "10 records: End and PgDn show 23 to 1 with 23 to 11 blank, Home 10 to 1" \
  check_ten_records
e2e_finish
