#!/usr/bin/env bash
# The search as a user runs it in tmux: the prompt, the listing of the bundled sample from its last
# record down with a yellow stop at each record that names the file, the end of the log and the
# title screen again; Esc at a stop; a name in the wrong case; a missing log; five-digit record
# numbers. The log is never changed. Arguments: the quarrymark binary, a work directory.

# The checks are functions that e2e_check calls.
# shellcheck disable=SC2317,SC2119
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

SAMPLE=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../../sample/CALLERS")
MAKE_CALLERS=$(dirname "$E2E_BIN")/tools/make_callers
# Uploaded once and downloaded three times in the sample; two of its records are 9 apart, so the
# earlier stop is still on the screen at the later one.
NAME=EDITR2.ZIP
OLD_TIME='2001-02-03 04:05:06.123456789'


# The numbers of the records holding TEXT, highest first: the order of the stops.
matching_records() {
  local text=$1 n
  MATCHES=()
  for ((n = RECORD_COUNT; n >= 1; --n)); do
    [[ ${RECORDS[n]} == *"$text"* ]] && MATCHES+=("$n")
  done
}

# Puts the log into the pane's directory with an old modification time, and keeps its digest.
place_log() {
  cp "$1" "$E2E_DIR/CALLERS" && touch -d "$OLD_TIME" "$E2E_DIR/CALLERS" || return 1
  LOG_BEFORE=$(sha256sum <"$E2E_DIR/CALLERS")$(stat -c ' %s %y' "$E2E_DIR/CALLERS")
}

expect_log_unchanged() {
  local after
  after=$(sha256sum <"$E2E_DIR/CALLERS")$(stat -c ' %s %y' "$E2E_DIR/CALLERS")
  [[ $after == "$LOG_BEFORE" ]] || e2e_fail "the log changed: was '$LOG_BEFORE', is '$after'"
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

# Starts the program in the pane and waits for its title screen.
start_program() {
  e2e_shell "$E2E_RUN"
  e2e_wait_title_screen
}

# From the title screen: 1, the prompt screen exactly with the cursor behind "? ", then TEXT typed
# (echoed from column 36) and Enter.
search_for() {
  local text=$1
  e2e_keys 1
  e2e_want_fill 80 25 ' ' any blue
  e2e_want_text 18 4 "Searches for a specified file and returns" white blue
  e2e_want_text 19 4 "the name of the user who uploaded it." white blue
  e2e_want_text 21 4 "Input filename to search for: ? " white blue
  e2e_wait_screen || return 1
  [[ $(e2e_pane_info cursor_flag) == 1 ]] || e2e_fail "no cursor at the prompt"
  local at
  at=$(e2e_tmux display-message -p -t e2e '#{cursor_y},#{cursor_x}')
  [[ $at == 20,35 ]] || e2e_fail "the cursor waits at row,column (from 0) $at, expected 20,35"
  e2e_type "$text"
  e2e_wait_text 21 36 "$text" || return 1
  e2e_keys Enter
}

# Fails unless the expected screen is still there a moment later: the program waits for a key.
expect_screen_stays() {
  sleep 0.3
  e2e_grab_is_wanted || e2e_fail "the screen changed without a key; $E2E_DIFFS cells differ"
}

quit_with_status_0() {
  e2e_keys q
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q, expected 0"
}

check_search_sample() {
  e2e_load_records "$SAMPLE" || return 1
  matching_records "$NAME"
  ((${#MATCHES[@]} >= 3)) || { e2e_fail "the sample names $NAME ${#MATCHES[@]} times"; return 1; }
  e2e_open_pane 80 25 || return 1
  place_log "$SAMPLE" || return 1
  start_program || return 1
  search_for "$NAME" || return 1
  local stop keys=(x Enter Down) i=0
  for stop in "${MATCHES[@]}"; do
    want_listing_until "$stop" "$NAME"
    e2e_wait_screen || { e2e_fail "no stop at record $stop"; return 1; }
    ((i == 0)) && { expect_screen_stays || return 1; }
    e2e_keys "${keys[i++ % ${#keys[@]}]}"
  done
  want_listing_until 1 "$NAME"
  e2e_wait_screen || { e2e_fail "the end of the log is not on the screen"; return 1; }
  expect_screen_stays || return 1
  e2e_keys Space
  e2e_wait_title_screen || return 1
  quit_with_status_0 || return 1
  expect_log_unchanged
}

check_esc_at_stop() {
  e2e_load_records "$SAMPLE" || return 1
  matching_records "$NAME"
  e2e_open_pane 80 25 || return 1
  place_log "$SAMPLE" || return 1
  start_program || return 1
  search_for "$NAME" || return 1
  want_listing_until "${MATCHES[0]}" "$NAME"
  e2e_wait_screen || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  quit_with_status_0 || return 1
  expect_log_unchanged
}

check_wrong_case() {
  local text=${NAME,,}
  e2e_load_records "$SAMPLE" || return 1
  matching_records "$NAME"
  ((${#MATCHES[@]} > 0)) || { e2e_fail "the sample does not name $NAME"; return 1; }
  matching_records "$text"
  ((${#MATCHES[@]} == 0)) || { e2e_fail "the sample names $text"; return 1; }
  e2e_open_pane 80 25 || return 1
  place_log "$SAMPLE" || return 1
  start_program || return 1
  search_for "$text" || return 1
  want_listing_until 1 "$text"
  e2e_wait_screen || return 1
  e2e_keys x
  e2e_wait_title_screen || return 1
  quit_with_status_0 || return 1
  expect_log_unchanged
}

check_missing_log() {
  e2e_open_pane 80 25 || return 1
  start_program || return 1
  search_for "$NAME" || return 1
  e2e_poll "$E2E_TIMEOUT" test -e "$E2E_DIR/CALLERS" || { e2e_fail "no CALLERS created"; return 1; }
  e2e_want_fill 80 25 ' ' any blue
  e2e_wait_screen || return 1
  expect_screen_stays || return 1
  [[ -f $E2E_DIR/CALLERS && ! -s $E2E_DIR/CALLERS ]] || e2e_fail "CALLERS is not an empty file"
  e2e_keys x
  e2e_wait_title_screen || return 1
  quit_with_status_0 || return 1
  [[ -f $E2E_DIR/CALLERS && ! -s $E2E_DIR/CALLERS ]] || e2e_fail "CALLERS is not an empty file"
}

check_five_digit_numbers() {
  local needle=NEEDLE7.ZIP at=12345 log=$E2E_WORK/callers-20000
  [[ -x $MAKE_CALLERS ]] || { e2e_fail "no generator at $MAKE_CALLERS"; return 1; }
  "$MAKE_CALLERS" --records 20000 --seed 5 --needle "$needle" --needle-at "$at" --out "$log" ||
    { e2e_fail "make_callers failed"; return 1; }
  e2e_load_records "$log" || return 1
  matching_records "$needle"
  [[ ${MATCHES[*]} == "$at" ]] || { e2e_fail "the needle is in records ${MATCHES[*]}"; return 1; }
  e2e_open_pane 80 25 || return 1
  place_log "$log" || return 1
  start_program || return 1
  search_for "$needle" || return 1
  want_listing_until "$at" "$needle"
  e2e_wait_screen || return 1
  e2e_keys q
  e2e_wait_title_screen || return 1
  quit_with_status_0 || return 1
  expect_log_unchanged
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
