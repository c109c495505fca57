#!/usr/bin/env bash
# Keys with modifiers as terminals send them, in tmux: Alt with Enter, Tab, a symbol (those that
# begin a sequence, [ ] _ ^, sent alone), a control key or a character beyond ASCII (Esc and the
# key), Alt as an Esc before a cursor key's sequence (rxvt), and Shift, Ctrl or Alt with the
# function and cursor keys are one key each, never Esc and a key. At the menu and in the browser
# each beeps once and changes nothing; in the line editor they change nothing; at a search stop
# they go on with the search. Each key that beeps writes one bell, several keys in one write
# included; a paste of thousands of them rings a bounded number.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

NEEDLE=MODKEYS.ZIP
LOG_RECORDS=40
NEEDLE_AT=30
# Bad keys pasted in one go, and the most bells they may ring: the program writes at most a few
# a frame, and it presents a frame for each read of the paste, a read taking up to 4 KiB.
PASTE_KEYS=5000
PASTE_BELL_LIMIT=500

# Each key: a name, then "keys" and its tmux key name, or "hex" and its bytes.
KEYS=(
  "Alt-Enter|keys M-Enter"
  "Alt-Tab|keys M-Tab"
  "Alt-comma|hex 1b 2c"
  "Alt-[, Esc [ alone|hex 1b 5b"
  "Alt-], Esc ] alone|hex 1b 5d"
  "Alt-_, Esc _ alone|hex 1b 5f"
  "Alt-^, Esc ^ alone|hex 1b 5e"
  "Alt-Ctrl-A|hex 1b 01"
  "Alt-é|keys M-é"
  "Alt-€, no character of the code page|hex 1b e2 82 ac"
  "rxvt's Alt-Up, Esc Esc [ A|hex 1b 1b 5b 41"
  "rxvt's Alt-F1, Esc Esc O P|hex 1b 1b 4f 50"
  "Alt before an 8-bit CSI Up|hex 1b 9b 41"
  "Shift-F1|keys S-F1"
  "Ctrl-F1|keys C-F1"
  "Alt-F1|keys M-F1"
  "Shift-F5|keys S-F5"
  "Alt-Up|keys M-Up"
  "Alt-PgDn|keys M-NPage"
  "Ctrl-Alt-Up|hex 1b 5b 31 3b 37 41"
  "F13, the Linux console's Shift-F3|hex 1b 5b 32 35 7e"
)

send_key() {
  local how=${1#*|}
  if [[ $how == keys\ * ]]; then
    e2e_keys "${how#keys }"
  else
    e2e_send_hex "${how#hex }"
  fi
}

key_name() {
  echo "${1%%|*}"
}

make_small_log() {
  e2e_make_log "$E2E_DIR/CALLERS" --records "$LOG_RECORDS" --seed 5 --needle "$NEEDLE" \
    --needle-at "$NEEDLE_AT"
}

# A pane with output recording, a small log and the program at its title screen.
start_with_log() {
  e2e_open_pane 80 25 || return 1
  e2e_record_output
  make_small_log || return 1
  e2e_start_program
}

raw_holds() {
  grep -aqF -- "$1" "$E2E_DIR/pane.raw"
}

# Every bell of what was sent before is in the recorded output once the prompt, drawn after it,
# is there too: 1 at the menu, then the count is exact.
exact_bells_before_prompt() {
  e2e_keys 1
  e2e_wait_golden prompt || return 1
  e2e_poll "$E2E_TIMEOUT" raw_holds "Input filename to search for" ||
    { e2e_fail "the prompt never reached the recorded output"; return 1; }
  e2e_bell_count
}

# At the menu each key beeps once and leaves the title screen as it was; none quits.
check_menu() {
  start_with_log || return 1
  e2e_grab && e2e_keep_grab || return 1
  local entry bells=0 count
  for entry in "${KEYS[@]}"; do
    e2e_settle_after send_key "$entry" || return 1
    if ! e2e_wait_bells $((++bells)) || ! e2e_grab || ! e2e_expect_unchanged; then
      e2e_fail "at $(key_name "$entry")"
      return 1
    fi
  done
  count=$(exact_bells_before_prompt) || return 1
  ((count == ${#KEYS[@]})) || e2e_fail "${#KEYS[@]} keys rang $count bells"
  e2e_type "$NEEDLE"
  search_stops_and_leaves
}

# Every bell of what was sent before is in the recorded output once the "Redo from start" that
# a comma typed after it brings is there too: then the count is exact.
exact_bells_before_redo() {
  e2e_keys End
  e2e_type ,
  e2e_keys Enter
  e2e_poll "$E2E_TIMEOUT" raw_holds "Redo from start" ||
    { e2e_fail "no \"Redo from start\" in the recorded output"; return 1; }
  e2e_bell_count
}

# Several keys that beep in one write ring a bell each: at the menu, and in the line editor.
check_bells_in_one_write() {
  start_with_log || return 1
  local count
  e2e_settle_after e2e_type xyz || return 1
  e2e_settle_after e2e_send_hex "1b 0d 1b 0d 1b 5b 31 3b 32 50" || return 1
  count=$(exact_bells_before_prompt) || return 1
  ((count == 6)) ||
    { e2e_fail "x, y, z, then Alt-Enter twice and Shift-F1, in two writes, rang $count bells"; return 1; }
  e2e_settle_after e2e_send_hex "1b 5b 41 1b 5b 41 1b 5b 41" || return 1
  count=$(exact_bells_before_redo) || return 1
  ((count == 9)) || e2e_fail "three Ups in one write in the line editor rang $((count - 6)) bells"
  e2e_type "$NEEDLE"
  search_stops_and_leaves
}

# Enter with the needle on the line: the stop at its record; Esc, the title screen; 3 quits.
search_stops_and_leaves() {
  e2e_keys Enter
  e2e_wait_match "^ $NEEDLE_AT  .*$NEEDLE" || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit 3
}

# A paste of thousands of keys that beep: a bounded number of bells, and the menu then answers.
check_bad_key_paste() {
  start_with_log || return 1
  e2e_repeat "$PASTE_KEYS" x >"$E2E_DIR/paste.txt"
  e2e_tmux load-buffer -b bad "$E2E_DIR/paste.txt" || return 1
  e2e_settle_after e2e_tmux paste-buffer -t e2e -b bad -d -r || return 1
  local count
  count=$(exact_bells_before_prompt) || return 1
  echo "     ($PASTE_KEYS keys pasted at the menu rang $count bells)"
  ((count >= 1 && count <= PASTE_BELL_LIMIT)) ||
    { e2e_fail "$PASTE_KEYS keys rang $count bells, expected 1 to $PASTE_BELL_LIMIT"; return 1; }
  e2e_type "$NEEDLE"
  search_stops_and_leaves
}

# In the line editor none of the keys changes the line or rings; the search then finds the name.
check_line_editor() {
  start_with_log || return 1
  e2e_open_prompt || return 1
  e2e_type "$NEEDLE"
  e2e_wait_line "$NEEDLE" || return 1
  local entry count
  for entry in "${KEYS[@]}"; do
    e2e_settle_after send_key "$entry" || return 1
    if ! e2e_capture || ! e2e_line_is "$NEEDLE"; then
      e2e_fail "$(key_name "$entry") changed the line"
      e2e_dump_screen
      return 1
    fi
  done
  # Shift adds nothing beside Ctrl: Ctrl-Shift-Left goes to the start of the last word.
  e2e_keys C-S-Left
  local word=${NEEDLE##*.}
  e2e_poll "$E2E_TIMEOUT" e2e_cursor_is "at 20,$((35 + ${#NEEDLE} - ${#word}))" ||
    { e2e_fail "Ctrl-Shift-Left: the cursor is $(e2e_cursor_state)"; return 1; }
  count=$(exact_bells_before_redo) || return 1
  ((count == 0)) || e2e_fail "the keys rang $count bells in the line editor"
  e2e_type "$NEEDLE"
  search_stops_and_leaves
}

# At a search stop, each key goes on with the search, to the next stop; none leaves it. An empty
# search stops at every record.
check_search_stop() {
  start_with_log || return 1
  e2e_open_prompt || return 1
  e2e_keys Enter
  e2e_wait_match "^ $LOG_RECORDS  " || return 1
  local entry number=$LOG_RECORDS
  for entry in "${KEYS[@]}"; do
    send_key "$entry"
    ((--number))
    e2e_wait_match "^ $number  " ||
      { e2e_fail "$(key_name "$entry") did not go on from record $((number + 1))"; return 1; }
  done
  e2e_keys q
  e2e_wait_title_screen || return 1
  e2e_quit 3
}

# In the browser each key beeps once and leaves the page; Esc then goes back to the menu.
check_browser() {
  start_with_log || return 1
  e2e_start_browsing || return 1
  e2e_keys Home
  e2e_wait_match "^ $LOG_RECORDS  " || return 1
  e2e_wait_idle || return 1
  e2e_grab && e2e_keep_grab || return 1
  local entry bells
  for entry in "${KEYS[@]}"; do
    bells=$(e2e_bell_count)
    e2e_settle_after send_key "$entry" || return 1
    if ! e2e_wait_bells $((bells + 1)) || ! e2e_grab || ! e2e_expect_unchanged; then
      e2e_fail "at $(key_name "$entry")"
      return 1
    fi
  done
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit 3
}

e2e_check "at the menu Alt and modified keys beep once each and change nothing" check_menu
e2e_check "keys that beep in one write ring a bell each, at the menu and in the line editor" \
  check_bells_in_one_write
e2e_check "a paste of $PASTE_KEYS keys that beep rings a bounded number of bells" \
  check_bad_key_paste
e2e_check "in the line editor Alt and modified keys change nothing and ring nothing" \
  check_line_editor
e2e_check "at a search stop Alt and modified keys go on with the search" check_search_stop
e2e_check "in the browser Alt and modified keys beep once each and leave the page" check_browser
e2e_finish
