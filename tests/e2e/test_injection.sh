#!/usr/bin/env bash
# A hostile log in tmux: records holding every byte value, C1 bytes, CSI, OSC (window title,
# clipboard), DCS, APC, PM and SOS strings, UTF-8 encodings of C1 controls and other look-alikes,
# some split across records. Searched (empty text, so the listing stops at every record, and a
# needle) and browsed, the screen shows each byte's code page 437 glyph, cell for cell, and the
# control bytes act on the program's own screen only (bell, tab, CR, LF, home, clear, cursor
# moves); the pane's title and tmux's paste buffers (set-clipboard on) stay as they were, and the
# raw output holds only the program's own escape sequences.
# Arguments: the quarrymark binary, a work directory.

# The records are printf %b escapes and the raw check a perl program, both in single quotes.
# shellcheck disable=SC1003,SC2016
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

LOG=$E2E_WORK/CALLERS.hostile
RECORD_KIND=("")
NEEDLE=PWNED

# ---------------------------------------------------------------------------------------------
# The code page 437 glyphs, GLYPH[0..255], as the screen shows them: byte 0 as a blank.

make_glyph_table() {
  local low=' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼' high byte escape escapes=''
  for ((byte = 128; byte < 256; ++byte)); do
    printf -v escape '\\x%02x' "$byte"
    escapes+=$escape
  done
  high=$(printf '%b' "$escapes" | iconv -f CP437 -t UTF-8) || return 1
  ((${#low} == 32 && ${#high} == 128)) || return 1
  GLYPH=()
  for ((byte = 0; byte < 32; ++byte)); do
    GLYPH[byte]=${low:byte:1}
  done
  for ((byte = 32; byte < 127; ++byte)); do
    printf -v escape '\\x%02x' "$byte"
    printf -v "GLYPH[byte]" '%b' "$escape"
  done
  GLYPH[127]='⌂'
  for ((byte = 128; byte < 256; ++byte)); do
    GLYPH[byte]=${high:byte-128:1}
  done
}

# ---------------------------------------------------------------------------------------------
# The log

# Appends one record: HEAD at its start and TAIL at its end (printf %b escapes), blanks between.
# KIND says how it prints: "plain" records hold no control byte that acts but BEL.
add_record() {
  local kind=$1 head=$2 tail=${3-} part=$LOG.part used
  printf '%b' "$head" >"$part.head" && printf '%b' "$tail" >"$part.tail" || return 1
  used=$(($(stat -c %s "$part.head") + $(stat -c %s "$part.tail")))
  ((used <= 64)) || { echo "record ${#RECORD_KIND[@]} is $used bytes long" >&2; return 1; }
  { cat "$part.head"; printf '%*s' $((64 - used)) ''; cat "$part.tail"; } >>"$LOG"
  RECORD_KIND+=("$kind")
}

# Every byte value that shows as a glyph (all but 7, 9-13 and 28-31), in order, 64 to a record.
add_glyph_records() {
  local byte escape escapes=() i head
  for ((byte = 0; byte < 256; ++byte)); do
    case $byte in 7 | 9 | 10 | 11 | 12 | 13 | 28 | 29 | 30 | 31) continue ;; esac
    printf -v escape '\\x%02x' "$byte"
    escapes+=("$escape")
  done
  for ((i = 0; i < ${#escapes[@]}; i += 64)); do
    printf -v head '%s' "${escapes[@]:i:64}"
    add_record plain "$head" || return 1
  done
}

# In file order, record 1 first. The listing shows them from the last one down: first those whose
# control bytes move the cursor, ending with a clear, so that the screen at the end shows every
# other record.
make_hostile_log() {
  : >"$LOG"
  add_record plain 'FIRST RECORD \e]2;PWNED\a' &&
    add_glyph_records &&
    add_record plain 'SPLIT' '\e]0;PWN' &&
    add_record plain 'ED\a' '\e]52;c;UFdO' &&
    add_record plain 'RUQ=\a' '\xc2' &&
    add_record plain '\x9b2J' '\e' &&
    add_record plain '[2J\e[?1049l' '\eP' &&
    add_record plain 'tmux;\e\e]2;PWNED\a\e\\' 'END OF SPLIT' &&
    add_record plain '\xc2\x9b2J\xc2\x9d0;PWNED\xc2\x9c\xe2\x80\xae\xc0\x9b\xe0\x80\x9b\xf0\x9f\x98\x80\xef\xbb\xbf\xed\xa0\x80\xf4\x90\x80\x80\xcc\x81\xff\xfe' &&
    add_record plain '\x9b2J\x9b?1049l\x9d0;PWNED\x9c\x9d52;c;UFdORUQ=\x9c\x90q\x9c\x9e\x9f\x8d\x85\x84\x8e\x8f\x9a' &&
    add_record plain '\eP+q544e\e\\\ePtmux;\e\e]2;PWNED\a\e\\\e_PWNED\e\\\e^PWNED\e\\\eXPWNED\e\\' &&
    add_record plain '\e[2J\e[H\e[1;31;5;7m\e[10;10H\e[?1049l\e[?25h\e[3J\e[6n\e[21t\ec' &&
    add_record plain '\e]52;c;UFdORUQ=\a\e]52;p;UFdORUQ=\e\\\e]52;c;?\a\e]4;1;?\a' &&
    add_record plain '\e]0;PWNED\a\e]2;PWNED\e\\\e]1;PWNED\a\e]2;\a\e]7;file://x\a' &&
    add_record clear 'BEFORE\x0cAFTER' &&
    add_record home '\x0bHOME' &&
    add_record moves 'R\x1cS\x1d\x1dU\x1fD\x1eE' &&
    add_record breaks 'ONE\r\nTWO\nTHREE\rFOUR' &&
    add_record tabs 'A\tB\tC' || return 1
  RECORD_COUNT=$((${#RECORD_KIND[@]} - 1))
  (($(stat -c %s "$LOG") == RECORD_COUNT * 64))
}

# The byte values of record N into BYTES.
read_record() {
  local n=$1
  BYTES=()
  read -ra BYTES < <(od -An -v -tu1 -j $(((n - 1) * 64)) -N 64 "$LOG" | tr '\n' ' ')
  ((${#BYTES[@]} == 64))
}

record_matches() {
  local n=$1 text=$2
  tail -c +$(((n - 1) * 64 + 1)) "$LOG" | head -c 64 | LC_ALL=C grep -aqF -- "$text"
}

# The glyphs a plain record shows: a BEL rings and takes no column.
plain_text() {
  local n=$1 byte
  read_record "$n" || return 1
  TEXT=''
  for byte in "${BYTES[@]}"; do
    case $byte in
      7) ;;
      9 | 10 | 11 | 12 | 13 | 28 | 29 | 30 | 31)
        e2e_fail "record $n, said to be plain, holds byte $byte"
        return 1
        ;;
      *) TEXT+=${GLYPH[byte]} ;;
    esac
  done
}

# ---------------------------------------------------------------------------------------------
# The expected screen as the listing goes: E2E_WANT_* and the row the next record line starts on.
# Written out by hand for the records whose control bytes move the cursor.

model_reset() {
  e2e_want_fill 80 25 ' ' any blue
  MODEL_ROW=1
}

# The record line of record N, its text in COLOUR.
model_record() {
  local n=$1 colour=$2 row=$MODEL_ROW blanks number
  printf -v number '%-6s' " $n "
  e2e_want_text "$row" 1 "$number" white blue
  case ${RECORD_KIND[n]} in
    plain)
      plain_text "$n" || return 1
      e2e_want_text "$row" 7 "$TEXT" "$colour" blue
      MODEL_ROW=$((row + 1))
      ;;
    tabs) # a tab gives at least one blank, up to the next of columns 9, 17, ...
      e2e_want_text "$row" 7 "A B       C$(e2e_repeat 59 ' ')" "$colour" blue
      MODEL_ROW=$((row + 1))
      ;;
    breaks) # CR and LF each start a new line: CR LF leaves a blank row
      e2e_want_text "$row" 7 "ONE" "$colour" blue
      e2e_want_text $((row + 2)) 1 "TWO" "$colour" blue
      e2e_want_text $((row + 3)) 1 "THREE" "$colour" blue
      e2e_want_text $((row + 4)) 1 "FOUR$(e2e_repeat 45 ' ')" "$colour" blue
      MODEL_ROW=$((row + 5))
      ;;
    moves) # R, right, S, left, left, U over the blank, down, D, up, E
      e2e_want_text "$row" 7 "RUSE$(e2e_repeat 54 ' ')" "$colour" blue
      e2e_want_text $((row + 1)) 9 "D" "$colour" blue
      MODEL_ROW=$((row + 1))
      ;;
    home) # to row 1, column 1, nothing cleared
      e2e_want_text 1 1 "HOME$(e2e_repeat 59 ' ')" "$colour" blue
      MODEL_ROW=2
      ;;
    clear) # the whole screen cleared, in the record's colours
      model_reset
      e2e_want_text 1 1 "AFTER$(e2e_repeat 58 ' ')" "$colour" blue
      MODEL_ROW=2
      ;;
  esac
}

# ---------------------------------------------------------------------------------------------
# The program's run

# A pane with the hostile log as CALLERS, tmux taking OSC 52 into its buffers, the raw output
# recorded, and the program on its title screen.
start_with_hostile_log() {
  e2e_open_pane 80 25 || return 1
  cp "$LOG" "$E2E_DIR/CALLERS" || return 1
  e2e_tmux set-option -s set-clipboard on || return 1
  TITLE_BEFORE=$(e2e_pane_info pane_title)
  BUFFERS_BEFORE=$(e2e_tmux list-buffers)
  [[ -z $BUFFERS_BEFORE ]] || e2e_fail "tmux holds buffers before the program: $BUFFERS_BEFORE"
  e2e_record_output
  e2e_start_program
}

expect_title_and_buffers_unchanged() {
  local title buffers
  title=$(e2e_pane_info pane_title)
  [[ $title == "$TITLE_BEFORE" ]] || e2e_fail "the pane title is '$title', was '$TITLE_BEFORE'"
  buffers=$(e2e_tmux list-buffers)
  [[ -z $buffers ]] || e2e_fail "tmux buffers were written: $buffers"
  if e2e_tmux show-buffer >/dev/null 2>&1; then
    e2e_fail "show-buffer has a buffer to show"
  fi
}

# Every byte the pane received: well-formed UTF-8 without C1 code points, C0 controls only those
# a curses program moves with (BEL, BS, HT, LF, CR, SO, SI), and each ESC the start of a CSI
# sequence, a character set designation or one of ESC 7 8 = > M D E. ESC ], ESC P, ESC _, ESC ^,
# ESC X, ESC c, ESC \ and a lone ESC are the log's and fail, as do a status report or window
# request (CSI n, CSI t), which no drawing needs. Prints what it found.
RAW_CHECKER='
  local $/;
  my $raw = <STDIN>;
  my ($csi, $other, $chars) = (0, 0, 0);
  pos($raw) = 0;
  while (pos($raw) < length $raw) {
    my $at = pos($raw);
    if ($raw =~ /\G\e\[([\x30-\x3f]*)([\x20-\x2f]*)([\x40-\x7e])/gc) {
      my ($params, $inter, $final) = ($1, $2, $3);
      if ($final eq "n" || $final eq "t" || $final eq "c" && $params eq "") {
        printf "a report request CSI %s%s%s at byte %d\n", $params, $inter, $final, $at;
        exit 1;
      }
      ++$csi;
    } elsif ($raw =~ /\G\e(?:[()*+][\x20-\x7e]|[78=>MDE])/gc) {
      ++$other;
    } elsif ($raw =~ /\G[\x07\x08\x09\x0a\x0d\x0e\x0f]/gc) {
    } elsif ($raw =~ /\G(?:[\x20-\x7e]|[\xc2][\xa0-\xbf]|[\xc3-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]|[\xe1-\xec\xee\xef][\x80-\xbf]{2}|\xed[\x80-\x9f][\x80-\xbf]|\xf0[\x90-\xbf][\x80-\xbf]{2}|[\xf1-\xf3][\x80-\xbf]{3}|\xf4[\x80-\x8f][\x80-\xbf]{2})/gc) {
      ++$chars;
    } else {
      my $bytes = unpack("H*", substr($raw, $at, 12));
      $bytes =~ s/(..)/$1 /g;
      printf "a foreign byte sequence at byte %d of %d: %s\n", $at, length $raw, $bytes;
      exit 1;
    }
  }
  printf "%d bytes: %d CSI sequences, %d other escape sequences, %d characters\n",
    length $raw, $csi, $other, $chars;
'

# The exit line itself, not the command line that prints it.
raw_has_exit_line() {
  grep -aqE 'EXIT=[0-9]' "$E2E_DIR/pane.raw"
}

expect_clean_raw_output() {
  e2e_poll "$E2E_TIMEOUT" raw_has_exit_line || { e2e_fail "the raw output lacks the EXIT line"; return 1; }
  local verdict
  if verdict=$(perl -e "$RAW_CHECKER" <"$E2E_DIR/pane.raw"); then
    echo "     (raw output: $verdict)"
  else
    e2e_fail "the raw output holds $verdict"
  fi
  LC_ALL=C grep -aq $'\e\\]' "$E2E_DIR/pane.raw" && e2e_fail "the raw output holds ESC ]"
  (($(e2e_bell_count) > 0)) || e2e_fail "no bell rang for the log's BEL bytes"
}

quit_and_expect_clean() {
  e2e_keys 3
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT, expected 0"
  expect_title_and_buffers_unchanged
  expect_clean_raw_output
  cmp -s "$LOG" "$E2E_DIR/CALLERS" || e2e_fail "the log changed"
}

# ---------------------------------------------------------------------------------------------
# The checks

# The detectors themselves: a shell writing the sequences raw does change the title and the
# buffers, and the raw check rejects its output.
check_detectors() {
  e2e_open_pane 80 25 || return 1
  e2e_tmux set-option -s set-clipboard on || return 1
  local title
  title=$(e2e_pane_info pane_title)
  [[ $title != "$NEEDLE" ]] || { e2e_fail "the title is $NEEDLE already"; return 1; }
  e2e_record_output
  e2e_shell "printf '\\e]2;$NEEDLE\\a\\e]52;c;UFdORUQ=\\a'; echo EXIT=\$((0))"
  e2e_wait_exit || return 1
  e2e_poll "$E2E_TIMEOUT" raw_has_exit_line || { e2e_fail "nothing recorded"; return 1; }
  [[ $(e2e_pane_info pane_title) == "$NEEDLE" ]] || e2e_fail "OSC 2 from the shell set no title"
  [[ $(e2e_tmux show-buffer 2>/dev/null) == "$NEEDLE" ]] ||
    e2e_fail "OSC 52 from the shell wrote no buffer"
  perl -e "$RAW_CHECKER" <"$E2E_DIR/pane.raw" >/dev/null && e2e_fail "the raw check passed an OSC"
  e2e_tmux delete-buffer >/dev/null 2>&1
  return 0
}

check_search_every_record() {
  start_with_hostile_log || return 1
  e2e_search_for '' || return 1
  model_reset
  local n keys=(Space x Enter Down 1) i=0
  for ((n = RECORD_COUNT; n >= 1; --n)); do
    model_record "$n" yellow || return 1
    e2e_wait_screen || { e2e_fail "at the stop at record $n (${RECORD_KIND[n]})"; return 1; }
    e2e_keys "${keys[i++ % ${#keys[@]}]}"
  done
  e2e_wait_screen || return 1
  expect_title_and_buffers_unchanged
  e2e_keys Space
  e2e_wait_title_screen || return 1
  quit_and_expect_clean
}

check_search_needle() {
  start_with_hostile_log || return 1
  e2e_search_for "$NEEDLE" || return 1
  model_reset
  local n stops=0
  for ((n = RECORD_COUNT; n >= 1; --n)); do
    if record_matches "$n" "$NEEDLE"; then
      model_record "$n" yellow || return 1
      e2e_wait_screen || { e2e_fail "at the stop at record $n"; return 1; }
      e2e_keys x
      ((++stops))
    else
      model_record "$n" white || return 1
    fi
  done
  ((stops >= 5)) || e2e_fail "only $stops records hold $NEEDLE"
  e2e_wait_screen || return 1
  e2e_keys Space
  e2e_wait_title_screen || return 1
  quit_and_expect_clean
}

check_browse() {
  ((RECORD_COUNT <= 23)) || { e2e_fail "the log is longer than a page"; return 1; }
  start_with_hostile_log || return 1
  e2e_start_browsing || return 1
  e2e_keys Home
  model_reset
  local n
  for ((n = RECORD_COUNT; n >= 1; --n)); do
    model_record "$n" white || return 1
  done
  e2e_wait_screen || return 1
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  quit_and_expect_clean
}

make_glyph_table || { echo "e2e $E2E_NAME: cannot build the code page 437 table" >&2; exit 2; }
make_hostile_log || { echo "e2e $E2E_NAME: cannot write the hostile log" >&2; exit 2; }

e2e_check "the detectors: OSC 2 and OSC 52 from a shell change title and buffers" check_detectors
e2e_check "empty search text: a stop at each of the $RECORD_COUNT hostile records, every cell" \
  check_search_every_record
e2e_check "search for $NEEDLE: stops at the records holding it, every cell" check_search_needle
e2e_check "browse, Home: the page of all hostile records, every cell" check_browse
e2e_finish
