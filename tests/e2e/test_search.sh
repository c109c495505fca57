#!/usr/bin/env bash
# The search as a user runs it in tmux: the prompt, the listing of the bundled sample from its last
# record down with a yellow stop at each record that names the file, the end of the log and the
# title screen again; Esc at a stop; a name in the wrong case; a missing log; five-digit record
# numbers. The log is never changed. Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# Uploaded once and downloaded three times in the sample; two of its records are 9 apart, so the
# earlier stop is still on the screen at the later one. Each stop is
# screens/search-sample-RECORD.screen, the end of the listing screens/search-sample-end.screen.
NAME=EDITR2.ZIP
SAMPLE_STOPS=(2983 2780 2588 2579)
OLD_TIME='2001-02-03 04:05:06.123456789'

# The numbers of the records holding TEXT, highest first: the order of the stops.
matching_records() {
  local text=$1 n
  MATCHES=()
  for ((n = RECORD_COUNT; n >= 1; --n)); do
    [[ ${RECORDS[n]} == *"$text"* ]] && MATCHES+=("$n")
  done
}

# Puts the log into the pane's directory with an old modification time, and keeps its fingerprint.
place_log() {
  cp "$1" "$E2E_DIR/CALLERS" && touch -d "$OLD_TIME" "$E2E_DIR/CALLERS" || return 1
  e2e_keep_fingerprint "$E2E_DIR/CALLERS"
}

# The row a record line takes: the number in columns 1-6 and the text from column 7, or for a
# number of five digits the text right behind the number's trailing blank.
add_record_rows() {
  local n=$1 colour=$2 number=" $1 "
  ROW_NUMBER+=("$number") ROW_TEXT+=("${RECORDS[n]}") ROW_COLOUR+=("$colour")
}

# The screen of the listing once record LAST has been listed, with TEXT as the search text: the
# window holds the last 23 rows listed, the cursor on the blank row below them; the records that
# hold TEXT are yellow.
want_listing_until() {
  local last=$1 text=$2 n first=$(($1 + 23)) colour
  ((first > RECORD_COUNT)) && first=$RECORD_COUNT
  ROW_NUMBER=() ROW_TEXT=() ROW_COLOUR=()
  for ((n = first; n >= last; --n)); do
    colour=white
    [[ ${RECORDS[n]} == *"$text"* ]] && colour=yellow
    add_record_rows "$n" "$colour"
  done
  local skip=$((${#ROW_NUMBER[@]} > 23 ? ${#ROW_NUMBER[@]} - 23 : 0)) i row column
  e2e_want_fill 80 25 ' ' any blue
  for ((i = skip; i < ${#ROW_NUMBER[@]}; ++i)); do
    row=$((i - skip + 1))
    e2e_want_text "$row" 1 "${ROW_NUMBER[i]}" white blue
    column=$((${#ROW_NUMBER[i]} > 6 ? ${#ROW_NUMBER[i]} + 1 : 7))
    e2e_want_text "$row" "$column" "${ROW_TEXT[i]}" "${ROW_COLOUR[i]}" blue
  done
}

# Fails unless the screen of FILE stays once the program waits for a key.
expect_screen_stays() {
  e2e_wait_idle || return 1
  e2e_screen_is "$1" || e2e_fail "the screen changed without a key; $E2E_DIFFS cells differ"
}

start_with_sample() {
  e2e_load_records "$E2E_SAMPLE" || return 1
  e2e_open_pane 80 25 || return 1
  place_log "$E2E_SAMPLE" || return 1
  e2e_start_program
}

check_search_sample() {
  e2e_load_records "$E2E_SAMPLE" || return 1
  matching_records "$NAME"
  [[ ${MATCHES[*]} == "${SAMPLE_STOPS[*]}" ]] ||
    { e2e_fail "the sample names $NAME in records ${MATCHES[*]}"; return 1; }
  start_with_sample || return 1
  e2e_search_for "$NAME" || return 1
  local stop keys=(x Enter Down) i=0
  for stop in "${SAMPLE_STOPS[@]}"; do
    e2e_wait_golden "search-sample-$stop" || { e2e_fail "no stop at record $stop"; return 1; }
    ((i == 0)) && { expect_screen_stays "$E2E_SCREENS/search-sample-$stop.screen" || return 1; }
    e2e_keys "${keys[i++ % ${#keys[@]}]}"
  done
  e2e_wait_golden search-sample-end ||
    { e2e_fail "the end of the log is not on the screen"; return 1; }
  expect_screen_stays "$E2E_SCREENS/search-sample-end.screen" || return 1
  e2e_keys Space
  e2e_wait_title_screen || return 1
  e2e_quit q || return 1
  e2e_expect_fingerprint_kept "$E2E_DIR/CALLERS"
}

check_esc_at_stop() {
  start_with_sample || return 1
  e2e_search_for "$NAME" || return 1
  e2e_wait_golden "search-sample-${SAMPLE_STOPS[0]}" || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit q || return 1
  e2e_expect_fingerprint_kept "$E2E_DIR/CALLERS"
}

check_wrong_case() {
  local text=${NAME,,}
  e2e_load_records "$E2E_SAMPLE" || return 1
  matching_records "$NAME"
  ((${#MATCHES[@]} > 0)) || { e2e_fail "the sample does not name $NAME"; return 1; }
  matching_records "$text"
  ((${#MATCHES[@]} == 0)) || { e2e_fail "the sample names $text"; return 1; }
  start_with_sample || return 1
  e2e_search_for "$text" || return 1
  e2e_wait_golden search-sample-end || return 1
  e2e_keys x
  e2e_wait_title_screen || return 1
  e2e_quit q || return 1
  e2e_expect_fingerprint_kept "$E2E_DIR/CALLERS"
}

check_missing_log() {
  e2e_open_pane 80 25 || return 1
  e2e_start_program || return 1
  e2e_search_for "$NAME" || return 1
  e2e_poll "$E2E_TIMEOUT" test -e "$E2E_DIR/CALLERS" || { e2e_fail "no CALLERS created"; return 1; }
  e2e_wait_golden blank || return 1
  expect_screen_stays "$E2E_SCREENS/blank.screen" || return 1
  [[ -f $E2E_DIR/CALLERS && ! -s $E2E_DIR/CALLERS ]] || e2e_fail "CALLERS is not an empty file"
  e2e_keys x
  e2e_wait_title_screen || return 1
  e2e_quit q || return 1
  [[ -f $E2E_DIR/CALLERS && ! -s $E2E_DIR/CALLERS ]] || e2e_fail "CALLERS is not an empty file"
}

check_five_digit_numbers() {
  local needle=NEEDLE7.ZIP at=12345 log=$E2E_WORK/callers-20000
  e2e_make_log "$log" --records 20000 --seed 5 --needle "$needle" --needle-at "$at" || return 1
  e2e_load_records "$log" || return 1
  matching_records "$needle"
  [[ ${MATCHES[*]} == "$at" ]] || { e2e_fail "the needle is in records ${MATCHES[*]}"; return 1; }
  e2e_open_pane 80 25 || return 1
  place_log "$log" || return 1
  e2e_start_program || return 1
  e2e_search_for "$needle" || return 1
  want_listing_until "$at" "$needle"
  e2e_wait_screen || return 1
  e2e_keys q
  e2e_wait_title_screen || return 1
  e2e_quit q || return 1
  e2e_expect_fingerprint_kept "$E2E_DIR/CALLERS"
}

e2e_check "search the sample for $NAME: a yellow stop at each record with it, the end, the title" \
  check_search_sample
e2e_check "Esc at a stop brings the title screen back at once" check_esc_at_stop
e2e_check "a name in lower case lists the whole log without a stop" check_wrong_case
e2e_check "no CALLERS: a blank screen until a key, the title, an empty CALLERS left" \
  check_missing_log
e2e_check "20000 records: five-digit numbers keep the record text on their row" \
  check_five_digit_numbers
e2e_finish
