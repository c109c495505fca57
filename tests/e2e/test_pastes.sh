#!/usr/bin/env bash
# Strings and pastes the terminal sends, in tmux. In the line editor, a sixel image (DCS Esc P q),
# an SOS string (Esc X), a mouse report with coordinates in UTF-8 (mode 1005), and CSI, SS3 and
# the strings in their 8-bit forms (raw and in UTF-8), each sent whole between A and B, leave the
# line "AB", in a UTF-8 locale and in the C locale; Esc X alone stays Alt-X, which beeps.
# A paste into a listing that runs on does not grow the program's memory beyond a bounded queue of
# keys (E2E_PASTE_BYTES, 1,000,000 by default).
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

PASTE_BYTES=${E2E_PASTE_BYTES:-1000000}
# How much more the program may take at its peak after the paste than before it, in KiB.
PASTE_GROWTH_LIMIT=4096

# Each sent as hex bytes between A and B, in one write.
STRINGS=(
  "sixel image, Esc P q ... ST|1b 50 71 23 30 3b 32 3b 30 3b 30 3b 30 23 30 7e 7e 40 40 2d 1b 5c"
  "DCS with a letter, ended by BEL|1b 50 7a 68 69 07"
  "SOS, Esc X ... ST|1b 58 68 69 64 64 65 6e 20 74 65 78 74 1b 5c"
  "mouse press at column and row 200, mode 1005|1b 5b 4d 20 c3 a8 c3 a8"
  "mouse release with a UTF-8 button byte|1b 5b 4d c2 80 21 21"
  "8-bit CSI 2 J|9b 32 4a"
  "8-bit CSI ? 25 l|9b 3f 32 35 6c"
  "CSI 2 J in UTF-8, C2 9B|c2 9b 32 4a"
  "8-bit OSC ... 8-bit ST|9d 30 3b 78 79 7a 9c"
  "OSC ... ST in UTF-8, C2 9D ... C2 9C|c2 9d 30 3b 78 79 7a c2 9c"
  "8-bit DCS ... ST|90 31 24 72 30 6d 9c"
  "8-bit DCS in UTF-8|c2 90 71 23 30 7e c2 9c"
  "8-bit SOS|98 68 69 64 64 65 6e 9c"
  "8-bit PM|9e 6e 6f 74 65 9c"
  "8-bit APC, ended by Esc \\|9f 47 69 3d 31 1b 5c"
  "8-bit SS3 A, Up: a bell, no A|8f 41"
  "SS3 A in UTF-8|c2 8f 41"
)

# The program at its search prompt, in the C.UTF-8 locale of the tests or in LOCALE.
start_at_prompt() {
  local locale=${1:-}
  e2e_open_pane 80 25 || return 1
  e2e_record_output
  e2e_make_log "$E2E_DIR/CALLERS" --records 30 || return 1
  if [[ -z $locale ]]; then
    e2e_start_program || return 1
  else
    # The title's blocks and bars are drawn otherwise outside UTF-8: its menu text shows it.
    e2e_shell "LC_ALL=$locale $E2E_RUN"
    e2e_wait_text 12 26 " 1. search callers file " || return 1
  fi
  e2e_open_prompt
}

# Esc erases the line; the next bytes go only once it has been taken as the Esc key.
erase_line() {
  e2e_keys Escape
  e2e_wait_line ""
}

check_strings_in_line_editor() {
  start_at_prompt "$@" || return 1
  local entry
  for entry in "${STRINGS[@]}"; do
    e2e_send_hex "41 ${entry#*|} 42"
    e2e_wait_line AB || e2e_fail "'${entry%%|*}' between A and B"
    erase_line || return 1
  done
  ((E2E_CHECK_FAILED == 0))
}

check_alt_x_alone() {
  start_at_prompt || return 1
  local bells
  bells=$(e2e_bell_count)
  e2e_send_hex "41 1b 58"
  e2e_wait_bells $((bells + 1)) || return 1
  if ! e2e_capture || ! e2e_line_is A; then
    e2e_fail "Esc X typed more than a bell"
    e2e_dump_screen
    return 1
  fi
  e2e_send_hex 42
  e2e_wait_line AB
}

# KiB of the program's peak resident set.
peak_kib() {
  e2e_process_status "$E2E_PID" VmHWM
}

# Bytes the tmux server has written. With no client attached, nearly all of them go to the panes
# it types into; a paste has reached the pane's terminal once they have grown by its size.
server_written() {
  e2e_process_io "$TMUX_SERVER" wchar
}

server_wrote() {
  (($(server_written) - WRITTEN_BEFORE >= $1))
}

# A paste into the listing of 2^34 blank records, which keeps the program busy for hours: it takes
# in all it is sent but reads no key until the listing ends.
check_paste_into_listing() {
  e2e_open_pane 80 25 || return 1
  truncate -s 1T "$E2E_DIR/CALLERS" || return 1
  head -c "$PASTE_BYTES" /dev/zero | tr '\0' x >"$E2E_DIR/paste.bin" || return 1
  e2e_start_program || return 1
  e2e_find_program || return 1
  TMUX_SERVER=$(e2e_tmux display-message -p '#{pid}') || return 1
  e2e_search_for NOWHERE.ZIP || return 1
  e2e_wait_match '^ [0-9]{11} *$' || return 1
  local before after
  before=$(peak_kib) || return 1
  WRITTEN_BEFORE=$(server_written) || return 1
  e2e_tmux load-buffer -b paste "$E2E_DIR/paste.bin" &&
    e2e_tmux paste-buffer -t e2e -b paste -d -r || return 1
  e2e_until "$E2E_TIMEOUT" server_wrote "$PASTE_BYTES" ||
    { e2e_fail "the paste did not reach the terminal"; return 1; }
  after=$(peak_kib) || return 1
  echo "     (peak resident set ${before} KiB before a paste of $PASTE_BYTES bytes, ${after} KiB after)"
  ((after - before < PASTE_GROWTH_LIMIT)) ||
    e2e_fail "the paste took $((after - before)) KiB, more than $PASTE_GROWTH_LIMIT"
  kill -TERM "$E2E_PID"
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 143 ]] || e2e_fail "exit status $E2E_EXIT after TERM, expected 143"
  ((E2E_CHECK_FAILED == 0))
}

e2e_check "strings, mode-1005 mouse reports, 8-bit sequences between A and B: the line is AB" \
  check_strings_in_line_editor
e2e_check "the same in the C locale: the line is AB" check_strings_in_line_editor C
e2e_check "Esc X alone is Alt-X: a bell, nothing typed" check_alt_x_alone
e2e_check "a paste of $PASTE_BYTES bytes into a listing: the memory stays within bounds" \
  check_paste_into_listing
e2e_finish
