#!/usr/bin/env bash
# The program under the terminal types its users have, each in a UTF-8 and in the C locale, run
# in tmux with TERM and LC_ALL set for the program alone: the title screen (texts, bars and
# rectangles, colours as deep as the terminal's), the browser's help arrows and its keys both as
# tmux sends them and as the terminal type itself sends them (its terminfo key strings), a search
# of the bundled sample stopping at a match that stands out, and the shell given back on quit.
# Arguments: the quarrymark binary, a work directory. TERMINALS and LOCALES (space-separated)
# narrow the runs, e.g. TERMINALS=vt100 LOCALES=C. Last, tmux-256color with NO_COLOR set, to 1
# (no colours) and to nothing (colours).

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

NAME=EDITR2.ZIP
KEY_TIMEOUT=10

TERMINALS=${TERMINALS:-tmux-256color screen xterm-256color linux vt100}
LOCALES=${LOCALES:-C.UTF-8 C}

# What each terminal type offers, from its terminfo entry: colours (16 for 16 or more, 8, or 0
# for none), whether its line-drawing set has the solid block and the arrows (acsc "0" and
# "-."; the same entries have both), and whether it has an alternate screen to give the
# shell's screen back from (smcup).
declare -A COLOURS=([tmux-256color]=16 [screen]=8 [xterm-256color]=16 [linux]=8 [vt100]=0)
declare -A LINE_DRAWING=([tmux-256color]=1 [screen]=1 [xterm-256color]=0 [linux]=1 [vt100]=0)
declare -A ALT_SCREEN=([tmux-256color]=1 [screen]=1 [xterm-256color]=1 [linux]=0 [vt100]=0)

# How the full block and the arrows up and down show for a terminal type and locale: the
# characters themselves in UTF-8; in the C locale a reverse blank for the block (BLOCK_GLYPH
# empty: the line-drawing block is often a narrow bar) and the line-drawing arrows, which tmux
# draws as arrows, or else ^ and v.
set_glyphs() {
  if [[ $LOCALE == *UTF-8 ]]; then
    BLOCK_GLYPH=$E2E_BLOCK UP_ARROW='↑' DOWN_ARROW='↓'
  elif ((LINE_DRAWING[$TERM_TYPE])); then
    BLOCK_GLYPH='' UP_ARROW='↑' DOWN_ARROW='↓'
  else
    BLOCK_GLYPH='' UP_ARROW='^' DOWN_ARROW='v'
  fi
}

# ---------------------------------------------------------------------------------------------
# The screen as a user sees it

# A second tmux server whose one pane runs a tmux client attached to the test's pane: the
# viewer's screen is what tmux draws for a user of the test's pane, with every colour, glyph and
# attribute as it shows (tmux's own capture of the test's pane leaves out the background of
# blanks erased with a colour, as terminals with bce have them erased).
VIEW_SOCKET=$E2E_SOCKET-view
trap 'view_tmux kill-server >/dev/null 2>&1; e2e_cleanup' EXIT

view_tmux() {
  tmux -L "$VIEW_SOCKET" -f /dev/null "$@"
}

open_viewer() {
  view_tmux kill-server >/dev/null 2>&1
  local client
  client=$(printf '%q ' env -u TMUX TERM=tmux-256color LC_ALL=C.UTF-8 \
    tmux -L "$E2E_SOCKET" -f /dev/null attach-session -t e2e)
  view_tmux new-session -d -s view -x 80 -y 25 "$client" \; set-option -g status off ||
    { e2e_fail "could not start the viewer"; return 1; }
}

declare -A COLOUR_NAME=([-]=default [?]=other)
for code in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
  COLOUR_NAME[$code]=${E2E_COLOUR_NAMES[16#$code]}
done

# The viewer's screen, as e2e_pane_screen gives the test's pane.
viewer_screen() {
  view_tmux display-message -p -t view '#{pane_width} #{pane_height}' \; \
    capture-pane -p -e -N -t view 2>/dev/null
}

# The viewer's screen into E2E_CH, E2E_FG, E2E_BG and E2E_AT (see e2e_grab).
terms_grab() {
  e2e_grab viewer_screen && ((${#E2E_CH[@]} > 25))
}

# What a cell with character CH, attributes AT (as in E2E_AT) and the colour codes FG and BG
# looks like, into LOOK: "yellow on red" (with ", bold" and ", reverse" where set) on a colour
# terminal, "plain", "bold", "reverse" or "bold reverse" on a monochrome one. The foreground
# and the boldness of a blank do not show, so they are left out ("on blue"; "plain" or
# "reverse").
describe_look() {
  local ch=$1 at=$2 fg=$3 bg=$4
  local bold=$((at & 1)) reverse=$((at >> 1 & 1))
  [[ $ch == ' ' ]] && bold=0
  if ((DEPTH == 0)); then
    local looks=(plain bold reverse "bold reverse")
    LOOK=${looks[bold + 2 * reverse]}
    return
  fi
  LOOK="on ${COLOUR_NAME[$bg]}"
  [[ $ch != ' ' ]] && LOOK="${COLOUR_NAME[$fg]} $LOOK"
  ((bold)) && LOOK+=", bold"
  ((reverse)) && LOOK+=", reverse"
  return 0
}

cell_look() {
  local row=$1 col=$2
  describe_look "${E2E_CH[row]:col-1:1}" "${E2E_AT[row]:col-1:1}" "${E2E_FG[row]:col-1:1}" \
    "${E2E_BG[row]:col-1:1}"
}

# The style this terminal gives to a KIND of text, as colour codes and attributes: the
# title's yellow on red, the white on blue of the help and the listing, and the yellow on blue
# of a match. Eight colours show the bright ones through bold; without colour the yellow texts
# are bold reverse and the white ones plain.
style_for() {
  case $DEPTH:$1 in
    16:title) STYLE=(e 4 0) ;;
    8:title) STYLE=(e 4 1) ;;
    16:text) STYLE=(f 1 0) ;;
    8:text) STYLE=(f 1 1) ;;
    16:match) STYLE=(e 1 0) ;;
    8:match) STYLE=(e 1 1) ;;
    0:title | 0:match) STYLE=(- - 3) ;;
    0:text) STYLE=(- - 0) ;;
  esac
}

# The problems seen on the last grab, for the message when a wait times out.
PROBLEMS=()

problem() {
  ((${#PROBLEMS[@]} < 8)) && PROBLEMS+=("$*")
  return 0
}

# Waits until CHECK (a function that fills PROBLEMS from the last grab) finds nothing wrong.
wait_until_right() {
  local what=$1 timeout=$2
  shift 2
  e2e_poll "$timeout" clean_run "$@" && return 0
  e2e_fail "timed out after ${timeout}s waiting for $what:"
  local line
  for line in "${PROBLEMS[@]}"; do
    e2e_fail "  $line"
  done
  e2e_dump_screen
  return 1
}

clean_run() {
  PROBLEMS=()
  terms_grab || return 1
  "$@"
  ((${#PROBLEMS[@]} == 0))
}

# TEXT at ROW, COL in the style of KIND.
want_text() {
  local row=$1 col=$2 text=$3 i
  local found=${E2E_CH[row]:col-1:${#text}}
  if [[ $found != "$text" ]]; then
    problem "row $row: expected '$text' at column $col, found '$found'"
    return
  fi
  style_for "$4"
  for ((i = 0; i < ${#text}; ++i)); do
    local ch=${text:i:1} want
    describe_look "$ch" "${STYLE[2]}" "${STYLE[0]}" "${STYLE[1]}"
    want=$LOOK
    cell_look "$row" $((col + i))
    if [[ $LOOK != "$want" ]]; then
      problem "row $row, column $((col + i)) ('$ch'): $LOOK, expected $want"
      return
    fi
  done
}

# A full block at ROW, COL in COLOUR, drawn the way this terminal and locale can: the block
# character in UTF-8, else the line-drawing solid block where the terminal has one, else a
# blank in reverse video (see set_glyphs). A block must look lit, so neither glyph may be
# reversed.
want_block() {
  local row=$1 col=$2 colour=$3
  local ch=${E2E_CH[row]:col-1:1} reverse=$((${E2E_AT[row]:col-1:1} >> 1 & 1)) shown=''
  if [[ $ch == "$BLOCK_GLYPH" ]]; then
    ((reverse)) || shown=${E2E_FG[row]:col-1:1}
  elif [[ $ch == ' ' && -z $BLOCK_GLYPH ]]; then
    ((reverse)) && shown=${E2E_BG[row]:col-1:1}
  fi
  if [[ -z $shown ]]; then
    cell_look "$row" "$col"
    problem "row $row, column $col: '$ch' $LOOK, expected a full block (${BLOCK_GLYPH:-reverse blank})"
  elif ((DEPTH > 0)) && [[ ${COLOUR_NAME[$shown]} != "$colour" ]]; then
    problem "row $row, column $col: a ${COLOUR_NAME[$shown]} block, expected $colour"
  fi
}

want_blocks() {
  local row=$1 from=$2 to=$3 colour=$4 col
  for ((col = from; col <= to; ++col)); do
    want_block "$row" "$col" "$colour"
  done
}

# A blank cell of the blue background (a plain blank without colour).
want_blank() {
  local row=$1 col=$2 want=plain
  ((DEPTH > 0)) && want="on blue"
  cell_look "$row" "$col"
  [[ ${E2E_CH[row]:col-1:1} == ' ' && $LOOK == "$want" ]] ||
    problem "row $row, column $col: '${E2E_CH[row]:col-1:1}' $LOOK, expected a blank $want"
}

# ---------------------------------------------------------------------------------------------
# The screens

title_screen_problems() {
  local row
  want_blocks 1 1 6 red
  want_text 1 7 "V1.0" title
  want_blocks 1 74 80 red
  want_blocks 25 1 19 red
  want_text 25 20 "For use with RBBS 17.1A callers file" title
  want_blocks 25 56 80 red
  want_blocks 6 23 56 black
  for ((row = 7; row <= 15; ++row)); do
    want_blocks "$row" 23 24 black
  done
  for ((row = 7; row <= 16; ++row)); do
    case $row in
      8 | 10 | 12 | 13 | 14)
        want_block "$row" 25 red
        want_blocks "$row" 50 58 red
        ;;
      *) want_blocks "$row" 25 58 red ;;
    esac
  done
  want_text 8 26 "       Quarrymark       " title
  want_text 10 26 "            Ver 1.0     " title
  want_text 12 26 " 1. search callers file " title
  want_text 13 26 " 2. browse callers file " title
  want_text 14 26 " 3. quit                " title
  for row in 2 5 16 24; do
    want_blank "$row" 1
    want_blank "$row" 22
    want_blank "$row" 80
  done
  want_blank 6 57
  want_blank 16 23
}

help_screen_problems() {
  want_text 4 4 "Browse callers file with special keys" text
  want_text 6 7 "Esc  = quit" text
  want_text 7 7 "Home = top of file" text
  want_text 8 7 "End  = end of file" text
  want_text 9 7 "PgUp = previous 25 lines" text
  want_text 10 7 "PgDn = next 25 lines" text
  want_text 11 9 "$UP_ARROW  = back 1 line" text
  want_text 12 9 "$DOWN_ARROW  = down 1 line" text
  want_text 14 4 "Press any key to start.." text
}

# The page from record TOP down: the first and the last of its 23 lines.
page_problems() {
  local top=$1 row n tab
  for row in 1 23; do
    n=$((top - row + 1))
    printf -v tab '%*s' $((4 - ${#n})) ''
    [[ ${E2E_CH[row]} == " $n $tab${RECORDS[n]}"* ]] ||
      problem "row $row is '${E2E_CH[row]}', expected record $n"
  done
}

# The listing of a search stopped at record STOP, the highest record holding NAME: records from
# the last one down to it, each on its row, the stop's text in the match's style, the others'
# in the listing's.
listing_problems() {
  local stop=$1 row n kind
  for ((n = RECORD_COUNT, row = 1; n >= stop; --n, ++row)); do
    kind=text
    ((n == stop)) && kind=match
    want_text "$row" 1 " $n " text
    want_text "$row" 7 "${RECORDS[n]}" "$kind"
  done
}

# ---------------------------------------------------------------------------------------------
# The runs

# Opens a pane whose shell has the command `qm TERM LOCALE [NAME=VALUE...]` (the program with
# TERM, LC_ALL and the other variables set for it alone, then the shell's terminal modes into
# stty.after and "EXIT=status"), and starts the program with the check's terminal type, locale
# and EXTRA_ENV. The shell's screen just before the program is kept in SHELL_ROWS.
start_program() {
  e2e_open_pane 80 25 || return 1
  cp "$E2E_SAMPLE" "$E2E_DIR/CALLERS" || return 1
  cat >"$E2E_DIR/qm.sh" <<'EOF'
qm() {
  env TERM="$1" LC_ALL="$2" "${@:3}" ./quarrymark
  local status=$?
  stty -a >stty.after
  echo "EXIT=$status"
}
EOF
  e2e_shell '. ./qm.sh; stty -a >stty.before; echo shell screen marker'
  e2e_wait_text 2 1 'shell screen marker' || return 1
  local command="qm $TERM_TYPE $LOCALE${EXTRA_ENV:+ $EXTRA_ENV}"
  e2e_type "$command"
  e2e_wait_text 3 1 "\$ $command" || return 1
  SHELL_ROWS=("${E2E_ROWS[@]}")
  open_viewer || return 1
  e2e_record_output
  e2e_keys Enter
  wait_until_right "the title screen" "$E2E_TIMEOUT" title_screen_problems
}

# The shell's screen once the program has ended: with an alternate screen the shell's own
# screen, in its own colours; without one the program's screen as its quit leaves it, cleared in
# white on blue, above the exit line.
shell_screen_problems() {
  local row col
  if ((ALT_SCREEN[$TERM_TYPE])); then
    for ((row = 1; row <= 25; ++row)); do
      [[ ${E2E_FG[row]}${E2E_BG[row]} =~ ^-+$ && ${E2E_AT[row]} =~ ^0+$ ]] ||
        problem "row $row keeps the program's colours or attributes"
    done
    return
  fi
  for ((row = 1; row < E2E_EXIT_ROW; ++row)); do
    for col in 1 40 80; do
      want_blank "$row" "$col"
    done
  done
}

# Quits from the title screen: exit status 0, the shell's screen (see above), its terminal
# modes and its cursor back, and the shell reads commands again. In the C locale nothing but
# ASCII has been written to the terminal.
quit_to_shell() {
  e2e_keys q
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT, expected 0"
  e2e_wait_match '^\$ *$' || return 1
  if ((ALT_SCREEN[$TERM_TYPE])); then
    local row
    for row in 1 2 3; do
      [[ ${E2E_ROWS[row]} == "${SHELL_ROWS[row]}" ]] ||
        e2e_fail "shell screen row $row is '${E2E_ROWS[row]}', was '${SHELL_ROWS[row]}'"
    done
    ((E2E_EXIT_ROW == 4)) || e2e_fail "EXIT line on row $E2E_EXIT_ROW, expected row 4"
  fi
  wait_until_right "the shell's screen" "$E2E_TIMEOUT" shell_screen_problems
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.after" \
    "stty -a differs after the program"
  [[ $(e2e_pane_info cursor_flag) == 1 ]] || e2e_fail "the cursor is still hidden"
  [[ $(e2e_pane_info alternate_on) == 0 ]] || e2e_fail "the alternate screen is still on"
  e2e_shell 'echo shell works'
  e2e_wait_match '^shell works *$' || return 1
  if [[ $LOCALE != *UTF-8 ]] && ! perl -ne 'exit 1 if /[\x80-\xff]/' "$E2E_DIR/pane.raw"; then
    e2e_fail "bytes above 127 were written to the terminal in the C locale"
  fi
  ((E2E_CHECK_FAILED == 0)) || e2e_dump_screen
  ((E2E_CHECK_FAILED == 0))
}

# A terminal that cannot hide its cursor (no civis, as the VT100) shows it where the drawing
# ended.
check_title_and_quit() {
  start_program || return 1
  if tput -T"$TERM_TYPE" civis >/dev/null; then
    [[ $(e2e_pane_info cursor_flag) == 0 ]] || e2e_fail "the cursor shows on the title screen"
  fi
  quit_to_shell
}

# Sends the string of terminfo capability CAP of the terminal type, as that terminal would.
send_own_key() {
  local string hex
  string=$(tput -T"$TERM_TYPE" "$1") || return 1
  read -r -a hex <<<"$(printf '%s' "$string" | od -An -tx1)"
  e2e_tmux send-keys -t e2e -H "${hex[@]}"
}

press_for_page() {
  local how=$1 key=$2 top=$3
  if [[ $how == named ]]; then
    e2e_keys "$key"
  else
    send_own_key "$key" || { e2e_fail "no $key in terminfo $TERM_TYPE"; return 1; }
  fi
  wait_until_right "the page from record $top after $key" "$KEY_TIMEOUT" page_problems "$top"
}

# The help screen, then every key as tmux names it and as the terminal type's own string. Each
# key shows a page other than the one before it, so each page proves its key was read right.
check_browser_keys() {
  e2e_load_records "$E2E_SAMPLE" || return 1
  start_program || return 1
  e2e_keys 2
  wait_until_right "the help screen" "$E2E_TIMEOUT" help_screen_problems || return 1
  e2e_keys x
  e2e_poll "$E2E_TIMEOUT" blank_screen ||
    { e2e_fail "no blank screen after the help screen"; e2e_dump_screen; return 1; }
  local after_home=$((RECORD_COUNT - 23))
  press_for_page named Home "$RECORD_COUNT" || return 1
  press_for_page named NPage "$after_home" || return 1
  press_for_page named Down $((after_home - 1)) || return 1
  press_for_page named Up "$after_home" || return 1
  press_for_page named PPage "$RECORD_COUNT" || return 1
  press_for_page named End 23 || return 1
  # From the page of records 23 to 1: up a line, down a line, then the page keys. A real VT100
  # has no Home, End, PgUp or PgDn: its entry names only the arrows.
  press_for_page own kcuu1 24 || return 1
  press_for_page own kcud1 23 || return 1
  if tput -T"$TERM_TYPE" khome >/dev/null; then
    press_for_page own khome "$RECORD_COUNT" || return 1
    press_for_page own knp "$after_home" || return 1
    press_for_page own kpp "$RECORD_COUNT" || return 1
    press_for_page own kend 23 || return 1
  fi
  e2e_keys Escape
  wait_until_right "the title screen" "$E2E_TIMEOUT" title_screen_problems || return 1
  quit_to_shell
}

blank_screen() {
  [[ ${E2E_ROWS[*]} =~ ^[[:space:]]*$ ]]
}

check_search_match() {
  e2e_load_records "$E2E_SAMPLE" || return 1
  local stop
  for ((stop = RECORD_COUNT; stop >= 1; --stop)); do
    [[ ${RECORDS[stop]} == *"$NAME"* ]] && break
  done
  ((stop > RECORD_COUNT - 23)) ||
    { e2e_fail "the sample's last $NAME is not among its last 23 records"; return 1; }
  start_program || return 1
  e2e_keys 1
  e2e_wait_text 21 4 "$E2E_PROMPT" || return 1
  e2e_type "$NAME"
  e2e_wait_text 21 36 "$NAME" || return 1
  e2e_keys Enter
  wait_until_right "the stop at record $stop" "$E2E_TIMEOUT" listing_problems "$stop" || return 1
  e2e_wait_idle || return 1
  clean_run listing_problems "$stop" || { e2e_fail "the listing went on past record $stop"; return 1; }
  e2e_keys Escape
  wait_until_right "the title screen" "$E2E_TIMEOUT" title_screen_problems || return 1
  quit_to_shell
}

for TERM_TYPE in $TERMINALS; do
  [[ -n ${COLOURS[$TERM_TYPE]-} ]] || { echo "e2e: no table entry for TERM=$TERM_TYPE" >&2; exit 2; }
  DEPTH=${COLOURS[$TERM_TYPE]}
  for LOCALE in $LOCALES; do
    set_glyphs
    e2e_check "$TERM_TYPE, $LOCALE: title screen, its blocks and colours; q gives the shell back" \
      check_title_and_quit
    e2e_check "$TERM_TYPE, $LOCALE: help arrows; the browser keys, named and $TERM_TYPE's own" \
      check_browser_keys
    e2e_check "$TERM_TYPE, $LOCALE: a search stops at a match that stands out" check_search_match
  done
done

# NO_COLOR set to anything draws without colours on a colour terminal, as on one that has none;
# set empty, it asks for nothing (no-color.org).
if [[ " $TERMINALS " == *" tmux-256color "* && " $LOCALES " == *" C.UTF-8 "* ]]; then
  TERM_TYPE=tmux-256color LOCALE=C.UTF-8
  set_glyphs
  for EXTRA_ENV in NO_COLOR=1 NO_COLOR=; do
    DEPTH=0
    [[ $EXTRA_ENV == NO_COLOR= ]] && DEPTH=${COLOURS[$TERM_TYPE]}
    e2e_check "$TERM_TYPE, $EXTRA_ENV: title screen in $DEPTH colours; q gives the shell back" \
      check_title_and_quit
    e2e_check "$TERM_TYPE, $EXTRA_ENV: a search stops at a match that stands out" \
      check_search_match
  done
  EXTRA_ENV=
fi
e2e_finish
