#!/usr/bin/env bash
# Whatever the terminal sends, the program decodes it without a crash, a hang or a stray Esc:
# random byte streams at the menu only beep; random streams, a 10,000-character paste and
# bracketed pastes in the line editor never make the line longer than 255 characters and the
# search then runs; truncated, unknown, mouse and string sequences become at most one key and
# never several. After each the program still answers, and 3 quits with status 0.
# Arguments: the quarrymark binary, a work directory. E2E_SEED picks other random streams: stream
# k of the menu comes from seed E2E_SEED * 100 + k, stream k of the line editor from
# E2E_SEED * 100 + 50 + k.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

SEED=${E2E_SEED:-20250605}
NEEDLE=HOSTILE.ZIP
LOG_RECORDS=40
NEEDLE_AT=37
MENU_STREAMS=16
MENU_STREAM_BYTES=1024
LINE_STREAMS=8
LINE_STREAM_BYTES=3072
LONG_PASTE=10000

# Sequences as hex bytes, each named. None of them is a key the program acts on.
UNKNOWN_SEQUENCES=(
  "unknown CSI 99~|1b 5b 39 39 7e"
  "unknown CSI 1;99X|1b 5b 31 3b 39 39 58"
  "paste start marker alone|1b 5b 32 30 30 7e"
  "paste end marker alone|1b 5b 32 30 31 7e"
  "SGR mouse press|1b 5b 3c 30 3b 31 30 3b 35 4d"
  "SGR mouse release|1b 5b 3c 30 3b 31 30 3b 35 6d"
  "SGR mouse motion, far|1b 5b 3c 33 35 3b 31 30 30 30 3b 31 30 30 30 4d"
  "X10 mouse at column '3', row 'q'|1b 5b 4d 20 33 71"
  "X10 mouse at column 'Q', row '1'|1b 5b 4d 23 51 31"
  "X10 mouse wheel, bytes above 127|1b 5b 4d 60 ff ff"
  "urxvt mouse|1b 5b 33 32 3b 31 30 3b 35 4d"
  "focus in and out|1b 5b 49 1b 5b 4f"
  "device attributes reply|1b 5b 3f 36 34 3b 31 63"
  "OSC window title, BEL|1b 5d 30 3b 71 75 69 74 07"
  "OSC clipboard, ST|1b 5d 35 32 3b 63 3b 63 51 3d 3d 1b 5c"
  "DCS reply, ST|1b 50 31 24 72 33 71 1b 5c"
  "APC and PM strings|1b 5f 33 71 1b 5c 1b 5e 51 33 1b 5c"
  "CSI of 201 parameter bytes|1b 5b $(printf '31 3b %.0s' {1..100})32 7e"
)
# Sent alone: nothing completes them, and the program settles them on its own.
TRUNCATED_SEQUENCES=(
  "Esc [|1b 5b"
  "Esc [ 1 ;|1b 5b 31 3b"
  "Esc [ < 0 ; 1|1b 5b 3c 30 3b 31"
  "Esc [ M|1b 5b 4d"
  "Esc [ M and one byte|1b 5b 4d 21"
  "Esc [ [|1b 5b 5b"
  "Esc O|1b 4f"
  "Esc O 5|1b 4f 35"
  "Esc P|1b 50"
  "Esc P 1 \$|1b 50 31 24"
  "Esc ] 0 ; title|1b 5d 30 3b 74 69 74 6c 65"
  "Esc _|1b 5f"
  "UTF-8 lead and one of two|e2 94"
  "UTF-8 lead and two of three|f0 9f 98"
)

# Sends the bytes of FILE to the program unchanged, in one write.
paste_file() {
  e2e_tmux load-buffer -b hostile "$1" && e2e_tmux paste-buffer -t e2e -b hostile -d -r
}

# Random bytes mixed with pieces of escape sequences (7- and 8-bit) and UTF-8, COUNT of them from
# SEED, with the few orders removed that are keys this screen acts on:
#   menu: 1, 2, 3, q, Q; SS3 r and SS3 s (the keypad's 2 and 3, after Esc O or an 8-bit SS3); an
#         Esc that is last or followed by another Esc or by an 8-bit string's introducer (DCS,
#         SOS, OSC, PM, APC), which would be the Esc key (Esc with anything else is Alt with a key,
#         or with a CSI or SS3 sequence the Alt of its key);
#   line: Ctrl-C, Enter, SS3 M (the keypad's Enter); the comma and the double quote, and SS3 l
#         (the keypad's comma), which would bring "Redo from start";
#   line-without-esc: the same, and without the Esc key, which erases the line, so that the
#         line fills up.
hostile_stream() {
  perl -e '
    my ($seed, $count, $screen) = @ARGV;
    srand($seed);
    my @pieces = ("\e", "\e[", "\eO", "\eP", "\e]", "\e_", "\e^", "\e\\", "\e[M", "\e[<", "\e[[",
                  "\a", "\x18", "\x1a", ";", "~", "\xc3", "\xe2\x94", "\xf0\x9f", "\x80", "\xff",
                  "0" .. "9", "A" .. "Z", "a" .. "z", "\e[A", "\e[1;5D", "\e[3~", "\eOH",
                  "\x9b", "\x8f", "\x90", "\x9d", "\x9c", "\xc2\x9b", "\xc2\x9c", "\e\r", "\e\e[A");
    my $s = "";
    $s .= rand() < 0.5 ? chr(int rand 256) : $pieces[int rand @pieces] while length $s < $count;
    $s = substr($s, 0, $count);
    my $before;
    do {
      $before = $s;
      if ($screen eq "menu") {
        $s =~ tr/123qQ//d;
        $s =~ s/(?:\eO|\x8f)(?=[rs])/O/g;
        $s =~ s/\e(?=\e|\z|\xc2?[\x90\x98\x9d-\x9f])//g;
      } else {
        $s =~ tr/\x03\x0d,"//d;
        $s =~ s/(?:\eO|\x8f)(?=[lM])/O/g;
        $s =~ s/\e(?![A-Za-z\[OP\]_^])//g unless $screen eq "line";
      }
    } while ($s ne $before);
    print $s;
  ' "$@"
}

# A small log in the pane's directory, its fingerprint kept.
make_small_log() {
  e2e_make_log "$E2E_DIR/CALLERS" --records "$LOG_RECORDS" --seed 3 --needle "$NEEDLE" \
    --needle-at "$NEEDLE_AT" || return 1
  e2e_keep_fingerprint "$E2E_DIR/CALLERS"
}

expect_log_unchanged() {
  e2e_expect_fingerprint_kept "$E2E_DIR/CALLERS"
}

# A pane with output recording, a small log and the program at its title screen, kept with
# e2e_keep_grab. The pane has no suspend character: a byte 26 (Ctrl-Z, SUB) in what is sent is
# then a byte like any other, which ends a string where one is open, rather than a stop.
start_with_log() {
  e2e_open_pane 80 25 || return 1
  e2e_record_output
  make_small_log || return 1
  e2e_start_program "stty susp undef; $E2E_RUN" || return 1
  e2e_grab && e2e_keep_grab
}

# Waits for bell number N, failing at once should the program have quit instead.
wait_menu_bell() {
  e2e_poll "$E2E_TIMEOUT" bell_or_exit "$1" || { e2e_fail "no bell number $1"; return 1; }
  if e2e_screen_matches '^EXIT='; then
    e2e_fail "the program quit"
    e2e_dump_screen
    return 1
  fi
}

bell_or_exit() {
  e2e_has_bells "$1" || e2e_screen_matches '^EXIT='
}

title_unchanged() {
  e2e_grab && e2e_expect_unchanged
}

# The program still answers at the menu: once it has settled what it was sent and waits for a
# key, x beeps.
menu_answers() {
  local bells
  e2e_wait_idle || return 1
  bells=$(e2e_bell_count)
  e2e_keys x
  e2e_poll "$E2E_TIMEOUT" bell_or_exit $((bells + 1)) &&
    ! e2e_screen_matches '^EXIT=' && return 0
  e2e_fail "no bell at x: the program does not answer at the menu"
  e2e_dump_screen
  return 1
}

prompt_intact() {
  e2e_text_is_at 18 4 "Searches for a specified file and returns" &&
    e2e_text_is_at 21 4 "$E2E_PROMPT"
}

# The line holds at most 255 characters: the prompt has not scrolled, and nothing shows behind
# row 24, column 50, the cell of character 255.
expect_line_within_limit() {
  e2e_capture || return 1
  prompt_intact || { e2e_fail "the prompt screen scrolled"; e2e_dump_screen; return 1; }
  local behind=${E2E_ROWS[24]:50}${E2E_ROWS[25]}
  [[ -z ${behind// /} ]] || { e2e_fail "the line runs past 255 characters"; e2e_dump_screen; return 1; }
}

# Erases the line with Esc, once the program has settled what it was sent, and waits until the
# program has taken the Esc: the line is empty.
erase_line() {
  e2e_settle_after e2e_keys Escape || return 1
  e2e_poll "$E2E_TIMEOUT" e2e_line_is "" && return 0
  e2e_fail "Esc does not erase the line"
  e2e_dump_screen
  return 1
}

# Character 255 of the line is an x, and nothing follows it.
line_full_of_x() {
  local behind=${E2E_ROWS[24]:50}${E2E_ROWS[25]}
  [[ ${E2E_ROWS[24]:49:1} == x && -z ${behind// /} ]] && prompt_intact
}

# Enter at the prompt with a text that matches no record: the whole log is listed, record 1 last,
# then a key brings the title screen back.
search_lists_whole_log() {
  local first
  first=$(head -c 64 "$E2E_DIR/CALLERS")
  e2e_keys Enter
  e2e_wait_text 23 1 " 1    $first" || { e2e_fail "the search did not list the log to record 1"; return 1; }
  e2e_keys Space
  e2e_wait_title_screen
}

# Enter at the prompt with the needle: the search stops at its record, in yellow; Esc leaves.
search_stops_at_needle() {
  e2e_keys Enter
  e2e_wait_match "^ $NEEDLE_AT  .*$NEEDLE" || return 1
  local row=$E2E_MATCH_ROW before
  e2e_grab || return 1
  before=${E2E_CH[row]%%"$NEEDLE"*}
  e2e_expect_colour "$row" $((${#before} + 1)) yellow blue
  e2e_keys Escape
  e2e_wait_title_screen
}

check_random_streams_at_menu() {
  start_with_log || return 1
  local stream file bells bytes=0
  for ((stream = 1; stream <= MENU_STREAMS; ++stream)); do
    file=$E2E_DIR/menu-$stream.bin
    hostile_stream $((SEED * 100 + stream)) "$MENU_STREAM_BYTES" menu >"$file"
    ((bytes += $(stat -c %s "$file")))
    bells=$(e2e_bell_count)
    e2e_settle_after paste_file "$file" || { e2e_fail "at stream $stream"; return 1; }
    wait_menu_bell $((bells + 1)) || { e2e_fail "at stream $stream"; return 1; }
    menu_answers || { e2e_fail "after stream $stream"; return 1; }
    title_unchanged || { e2e_fail "after stream $stream"; return 1; }
  done
  echo "     ($MENU_STREAMS streams, $bytes bytes from seed $SEED, $(e2e_bell_count) bells)"
  e2e_quit 3 && expect_log_unchanged
}

check_sequences_at_menu() {
  local title=$1
  shift
  start_with_log || return 1
  local entry bells
  for entry in "Alt-q|1b 71" "Alt-Q|1b 51"; do
    bells=$(e2e_bell_count)
    e2e_settle_after e2e_send_hex "${entry#*|}" || return 1
    if ! wait_menu_bell $((bells + 1)) || ! title_unchanged; then
      e2e_fail "at ${entry%%|*}"
      return 1
    fi
  done
  for entry in "$@"; do
    e2e_settle_after e2e_send_hex "${entry#*|}" || return 1
    if ! menu_answers || ! title_unchanged; then
      e2e_fail "after $title '${entry%%|*}'"
      return 1
    fi
  done
  e2e_quit 3
}

check_sequences_in_line_editor() {
  start_with_log || return 1
  e2e_open_prompt || return 1
  local entry bells
  for entry in "Alt-q|1b 71" "Alt-Q|1b 51" "${UNKNOWN_SEQUENCES[@]}"; do
    erase_line || return 1
    bells=$(e2e_bell_count)
    e2e_settle_after e2e_send_hex "41 ${entry#*|} 42" || return 1
    e2e_wait_line AB || { e2e_fail "'${entry%%|*}' between A and B"; return 1; }
    (($(e2e_bell_count) <= bells + 1)) ||
      e2e_fail "'${entry%%|*}' gave $(($(e2e_bell_count) - bells)) bells"
  done
  erase_line || return 1
  e2e_type "$NEEDLE"
  e2e_wait_line "$NEEDLE" || return 1
  search_stops_at_needle || return 1
  e2e_quit 3
}

check_random_streams_in_line_editor() {
  start_with_log || return 1
  local stream file bytes=0 bells fill
  fill=$(e2e_repeat 300 x)
  printf '%s' "$fill" >"$E2E_DIR/fill.txt"
  for ((stream = 1; stream <= LINE_STREAMS; ++stream)); do
    e2e_open_prompt || return 1
    file=$E2E_DIR/line-$stream.bin
    local kind=line
    ((stream % 2 == 1)) && kind="line-without-esc"
    hostile_stream $((SEED * 100 + 50 + stream)) "$LINE_STREAM_BYTES" "$kind" >"$file"
    ((bytes += $(stat -c %s "$file")))
    if ! e2e_settle_after paste_file "$file" || ! e2e_wait_settled; then
      e2e_fail "stream $stream: not taken"
      return 1
    fi
    expect_line_within_limit || { e2e_fail "stream $stream"; return 1; }
    # Shortened by one and filled up from its end, the line ends exactly at character 255.
    bells=$(e2e_bell_count)
    e2e_keys End BSpace
    paste_file "$E2E_DIR/fill.txt" || return 1
    e2e_wait_bells $((bells + 1)) || { e2e_fail "stream $stream: no bell past 255"; return 1; }
    e2e_poll "$E2E_TIMEOUT" line_full_of_x ||
      { e2e_fail "stream $stream: the line does not end at 255 characters"; e2e_dump_screen; return 1; }
    search_lists_whole_log || { e2e_fail "stream $stream"; return 1; }
  done
  echo "     ($LINE_STREAMS streams, $bytes bytes from seed $SEED)"
  e2e_quit 3 && expect_log_unchanged
}

check_long_paste() {
  start_with_log || return 1
  e2e_open_prompt || return 1
  perl -e 'srand(shift); my @c = ("A".."Z", "a".."z", "0".."9", ".", "-", "_");
           print map { $c[int rand @c] } 1 .. shift' "$SEED" "$LONG_PASTE" >"$E2E_DIR/long.txt"
  local text bells
  text=$(<"$E2E_DIR/long.txt")
  bells=$(e2e_bell_count)
  paste_file "$E2E_DIR/long.txt" || return 1
  e2e_wait_line "${text:0:255}" || return 1
  e2e_wait_bells $((bells + 1)) || { e2e_fail "no bell past 255 characters"; return 1; }
  expect_line_within_limit || return 1
  # The paste is taken whole before the next key: Esc leaves an empty line.
  e2e_keys Escape
  e2e_wait_line "" || return 1
  e2e_type "$NEEDLE"
  e2e_wait_line "$NEEDLE" || return 1
  search_stops_at_needle || return 1
  e2e_quit 3 && expect_log_unchanged
}

# The pane is put into bracketed-paste mode, as a shell does; tmux then brackets a paste -p.
check_bracketed_paste() {
  e2e_open_pane 80 25 || return 1
  e2e_shell "printf '\\e[?2004h'; stty raw -echo; dd bs=1 count=$((${#NEEDLE} + 12)) of=paste.bin 2>/dev/null; stty sane; echo PASTE-TAKEN"
  e2e_poll "$E2E_TIMEOUT" foreground_is dd || { e2e_fail "dd does not run"; return 1; }
  e2e_tmux set-buffer -b hostile "$NEEDLE" && e2e_tmux paste-buffer -t e2e -b hostile -d -p
  e2e_wait_match '^PASTE-TAKEN' || return 1
  local want
  want=$(printf '\e[200~%s\e[201~' "$NEEDLE")
  [[ $(<"$E2E_DIR/paste.bin") == "$want" ]] ||
    { e2e_fail "tmux pasted $(od -An -c "$E2E_DIR/paste.bin"), not the bracketed text"; return 1; }
  e2e_shell clear
  e2e_wait_text 1 1 '$ ' || return 1
  e2e_record_output
  make_small_log || return 1
  e2e_shell "printf '\\e[?2004h'; $E2E_RUN"
  e2e_wait_title_screen || return 1
  e2e_open_prompt || return 1
  [[ $(last_paste_mode) == h ]] || { e2e_fail "bracketed-paste mode is off in the program"; return 1; }
  e2e_tmux set-buffer -b hostile "$NEEDLE" && e2e_tmux paste-buffer -t e2e -b hostile -d -p
  e2e_wait_line "$NEEDLE" || return 1
  search_stops_at_needle || return 1
  e2e_quit 3 && expect_log_unchanged
}

# h or l: whether the output last set bracketed-paste mode or reset it.
last_paste_mode() {
  perl -0777 -ne 'my @modes = /\e\[\?2004([hl])/g; print $modes[-1] // ""' "$E2E_DIR/pane.raw"
}

foreground_is() {
  local shell_pid tpgid comm
  shell_pid=$(e2e_pane_info pane_pid) || return 1
  e2e_read_stat "$shell_pid" || return 1
  tpgid=${E2E_STAT[5]}
  comm=$(cat "/proc/$tpgid/comm" 2>/dev/null)
  [[ $comm == "$1" ]]
}

e2e_check "random byte streams at the menu only beep; the program answers; 3 quits" \
  check_random_streams_at_menu
e2e_check "Alt-q, Alt-Q and unknown, mouse and string sequences at the menu only beep" \
  check_sequences_at_menu sequence "${UNKNOWN_SEQUENCES[@]}"
e2e_check "truncated escape sequences at the menu are settled; the program answers" \
  check_sequences_at_menu "truncated sequence" "${TRUNCATED_SEQUENCES[@]}"
e2e_check "unknown, mouse and string sequences in the line editor: no key, at most one bell" \
  check_sequences_in_line_editor
e2e_check "random byte streams in the line editor: at most 255 characters, the search runs" \
  check_random_streams_in_line_editor
e2e_check "a 10,000-character paste: 255 taken, beeps, the next key answered at once" \
  check_long_paste
e2e_check "a bracketed paste is taken as typed, its markers dropped" check_bracketed_paste
e2e_finish
