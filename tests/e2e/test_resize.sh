#!/usr/bin/env bash
# Resizes in tmux at the menu, in the line editor (typed text, cursor and insert mode), at a
# search paused at a match and in the browser: below 80x25 the notice shows, larger the screen
# stays at the top-left, and back at 80x25 the screen is the one from before in every cell,
# colour and the cursor. Resize storms (hundreds of size changes above and below 80x25) while keys
# are typed, or while the listing prints, lose no key and no state: the name typed during the
# storm is found, the browser ends on the page its keys lead to, and the final screens are exact.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

LOG=$E2E_WORK/CALLERS.200
NEEDLE=NEEDLE.ZIP
NEEDLE_AT=150
# Sizes a storm goes through, in turn: above, below and at 80x25.
STORM_SIZES=(79x25 120x40 80x24 60x20 81x26 40x12 80x25 100x25 80x30 20x5 200x60 80x25)
STORM_LENGTH=${STORM_LENGTH:-300}
RESIZES=0
NOTICE='Quarrymark needs a terminal of at least 80 columns by 25 rows; this one is'

# ---------------------------------------------------------------------------------------------
# Expected screens

want_prompt_screen() {
  local typed=$1
  e2e_want_fill 80 25 ' ' any blue
  e2e_want_text 18 4 "Searches for a specified file and returns" white blue
  e2e_want_text 19 4 "the name of the user who uploaded it." white blue
  e2e_want_text 21 4 "Input filename to search for: ? $typed" white blue
}

# Record lines from FIRST down to LAST, one row each from row 1, in white; those holding the
# needle in yellow when YELLOW is set.
want_records() {
  local first=$1 last=$2 yellow=${3-} n row=1 colour
  e2e_want_fill 80 25 ' ' any blue
  for ((n = first; n >= last; --n, ++row)); do
    colour=white
    [[ -n $yellow && ${RECORDS[n]} == *"$NEEDLE"* ]] && colour=yellow
    e2e_want_text "$row" 1 "$(printf '%-6s' " $n ")" white blue
    e2e_want_text "$row" 7 "${RECORDS[n]}" "$colour" blue
  done
}

# The search stopped at the needle: the last 23 lines listed, the match last.
want_stop_screen() {
  want_records $((NEEDLE_AT + 22)) "$NEEDLE_AT" yellow
}

# ---------------------------------------------------------------------------------------------
# The program's states

start_with_log() {
  e2e_open_pane 80 25 || return 1
  cp "$LOG" "$E2E_DIR/CALLERS" || return 1
  e2e_start_program
}

# The needle typed with one letter wrong, the cursor back on it and insert mode on.
go_to_editor() {
  e2e_open_prompt || return 1
  e2e_type "NEEDLX.ZIP"
  e2e_keys Left Left Left Left Left Insert
  e2e_wait_text 21 36 "NEEDLX.ZIP" || return 1
  e2e_poll "$E2E_TIMEOUT" e2e_cursor_is "at 20,40" ||
    { e2e_fail "the cursor is not on the X"; return 1; }
}

# From the editor: the X deleted, an E inserted in its place (so insert mode held), and Enter.
finish_editing() {
  e2e_keys DC E
  e2e_wait_text 21 36 "$NEEDLE" || return 1
  e2e_keys Enter
}

wait_stop() {
  want_stop_screen
  e2e_wait_screen || { e2e_fail "no stop at record $NEEDLE_AT"; return 1; }
}

go_to_stop() {
  e2e_open_prompt || return 1
  e2e_type "$NEEDLE"
  e2e_keys Enter
  wait_stop
}

go_to_browser() {
  e2e_start_browsing || return 1
  e2e_keys Home
  want_records "$RECORD_COUNT" $((RECORD_COUNT - 22))
  e2e_wait_screen
}

quit_from_title() {
  e2e_wait_title_screen || return 1
  e2e_quit 3
}

# ---------------------------------------------------------------------------------------------
# The screen in other sizes

# The rows of the screen joined, blanks squeezed.
screen_words() {
  local row text='' words=()
  for ((row = 1; row < ${#E2E_ROWS[@]}; ++row)); do
    text+=" ${E2E_ROWS[row]}"
  done
  read -r -a words <<<"$text"
  echo "${words[*]}"
}

notice_is() {
  [[ $(screen_words) == "$NOTICE $1." ]]
}

resize() {
  e2e_resize "${1%x*}" "${1#*x}" && ((++RESIZES))
}

# Shrinks to each size below 80x25 (the notice shows, whole where it fits, the cursor hidden),
# grows to one above (the 80 x 25 screen at the top-left, the rest blank), and back at 80x25
# each time finds the screen, colours and cursor from before.
check_sizes_in_state() {
  e2e_keep_screen || return 1
  local size
  for size in 79x25 80x24 40x12 30x10; do
    resize "$size" || return 1
    e2e_poll "$E2E_TIMEOUT" notice_is "$size" ||
      { e2e_fail "no notice at $size: '$(screen_words)'"; e2e_dump_screen; return 1; }
    e2e_cursor_is hidden || e2e_fail "the cursor shows with the notice at $size"
    resize 80x25 || return 1
    e2e_wait_kept_screen "back from $size" || return 1
  done
  resize 10x3 || return 1
  e2e_wait_text 1 1 "Quarrymark" || return 1
  resize 100x40 || return 1
  e2e_wait_for_screen "$E2E_DIR/kept.screen" --rest-blank || { e2e_fail "at 100x40"; return 1; }
  resize 80x25 || return 1
  e2e_wait_kept_screen "back from 100x40"
}

check_menu() {
  start_with_log || return 1
  check_sizes_in_state || return 1
  e2e_quit 3
}

check_editor() {
  start_with_log || return 1
  go_to_editor || return 1
  check_sizes_in_state || return 1
  finish_editing || return 1
  wait_stop || return 1
  e2e_keys Escape
  quit_from_title
}

check_stop() {
  start_with_log || return 1
  go_to_stop || return 1
  check_sizes_in_state || return 1
  e2e_keys x
  want_records 23 1 yellow
  e2e_wait_screen || { e2e_fail "the listing did not go on to the end"; return 1; }
  e2e_keys x
  quit_from_title
}

check_browser() {
  start_with_log || return 1
  go_to_browser || return 1
  check_sizes_in_state || return 1
  e2e_keys NPage
  want_records $((RECORD_COUNT - 23)) $((RECORD_COUNT - 45))
  e2e_wait_screen || { e2e_fail "PgDn after the resizes"; return 1; }
  e2e_keys Escape
  quit_from_title
}

# ---------------------------------------------------------------------------------------------
# Storms: STORM_LENGTH size changes, one key of KEYS typed after every STEP of them, and 80x25
# at the end.

storm() {
  local keys=("$@") step i key=0
  step=$((STORM_LENGTH / (${#keys[@]} + 1)))
  for ((i = 1; i <= STORM_LENGTH; ++i)); do
    resize "${STORM_SIZES[i % ${#STORM_SIZES[@]}]}" || return 1
    if ((${#keys[@]} > 0 && i % step == 0 && key < ${#keys[@]})); then
      e2e_keys "${keys[key++]}"
    fi
  done
  ((key == ${#keys[@]})) || { e2e_fail "only $key of ${#keys[@]} keys typed"; return 1; }
  resize 80x25
}

check_storm_menu() {
  start_with_log || return 1
  storm || return 1
  quit_from_title
}

check_storm_typing() {
  start_with_log || return 1
  e2e_open_prompt || return 1
  local keys=() i
  for ((i = 0; i < ${#NEEDLE}; ++i)); do
    keys+=("${NEEDLE:i:1}")
  done
  storm "${keys[@]}" || return 1
  want_prompt_screen "$NEEDLE"
  e2e_wait_screen || { e2e_fail "the typed name after the storm"; return 1; }
  e2e_cursor_is "at 20,$((35 + ${#NEEDLE}))" ||
    e2e_fail "the cursor is $(e2e_cursor_state) after the storm"
  e2e_keys Enter
  wait_stop || return 1
  e2e_keys Escape
  quit_from_title
}

check_storm_stop() {
  start_with_log || return 1
  go_to_stop || return 1
  storm || return 1
  wait_stop || return 1
  e2e_keys Escape
  quit_from_title
}

# Home, then PgDn, PgDn and Up during the storm: the pages from the last record, 23 and 46 below
# it, then one line up.
check_storm_browser() {
  start_with_log || return 1
  go_to_browser || return 1
  storm NPage NPage Up || return 1
  want_records $((RECORD_COUNT - 45)) $((RECORD_COUNT - 67))
  e2e_wait_screen || { e2e_fail "the page after the storm"; return 1; }
  e2e_keys Escape
  quit_from_title
}

# A search through a sparse log of 4 Mi blank records, but for a match near its end, with a
# storm while it prints: at the end the last 23 record lines, each its number and 64 blanks. The
# storm begins with the key that leaves the stop at the match, so that it starts with the
# listing under way whatever the load (a listing seen on the screen may end before the next
# look); the listing's end waits for a key, so that the screen looked for then stays.
check_storm_listing() {
  start_with_log || return 1
  local records=$((4 * 1024 * 1024)) match=$((4 * 1024 * 1024 - 100))
  rm "$E2E_DIR/CALLERS" && truncate -s $((records * 64)) "$E2E_DIR/CALLERS" || return 1
  printf '%-64s' "     Uploaded   $NEEDLE" |
    dd of="$E2E_DIR/CALLERS" bs=64 seek=$((match - 1)) conv=notrunc status=none || return 1
  e2e_open_prompt || return 1
  e2e_type "$NEEDLE"
  e2e_keys Enter
  e2e_wait_match "^ $match      Uploaded   $NEEDLE *\$" || return 1
  e2e_keys Space
  storm || return 1
  e2e_want_fill 80 25 ' ' any blue
  local n
  for ((n = 23; n >= 1; --n)); do
    e2e_want_text $((24 - n)) 1 "$(printf '%-6s' " $n ")" white blue
  done
  # The listing of the 4 Mi records may take a while on a loaded machine.
  e2e_wait_screen $((4 * E2E_TIMEOUT)) ||
    { e2e_fail "the end of the listing after the storm"; return 1; }
  e2e_keys x
  quit_from_title
}

if ! e2e_make_log "$LOG" --records 200 --needle "$NEEDLE" --needle-at "$NEEDLE_AT" ||
  ! e2e_load_records "$LOG"; then
  echo "e2e $E2E_NAME: cannot make $LOG" >&2
  exit 2
fi

e2e_check "menu: the notice below 80x25, the same screen back" check_menu
e2e_check "line editor: the notice, then the same text, cursor and insert mode" check_editor
e2e_check "search pause: the notice, the same stop back, the listing goes on" check_stop
e2e_check "browser: the notice, the same page back, PgDn goes on from it" check_browser
e2e_check "storm at the menu: the title screen exact" check_storm_menu
e2e_check "storm while typing the name: every key kept, the search finds it" check_storm_typing
e2e_check "storm at a search pause: the stop exact, Esc still works" check_storm_stop
e2e_check "storm while paging the browser: the page the keys lead to, exact" check_storm_browser
e2e_check "storm while the listing prints: the end of the listing exact" check_storm_listing
echo "     ($RESIZES size changes in all)"
e2e_finish
