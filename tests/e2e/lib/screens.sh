# shellcheck shell=bash
# Screens with their colours, read by the screen reader (tools/e2e_screen): grabs into arrays,
# expected screens kept in screens/*.screen or built by a test, waiting for one. When a wait
# fails, the pane's screen is saved as NAME.actual.screen in the check's directory, in the same
# form as the expected one. Part of lib.sh.
#
# shellcheck disable=SC2034  # E2E_* results are read by the test scripts

E2E_SCREENS=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../screens")
E2E_BLOCK='█'
E2E_ANY='¤'  # an expected character that matches any character

E2E_COLOUR_NAMES=(black blue green cyan red magenta brown lightgrey
  darkgrey lightblue lightgreen lightcyan lightred lightmagenta yellow white)

# The pane as the screen reader takes it: "WIDTH HEIGHT", then the capture with its colours.
e2e_pane_screen() {
  e2e_tmux display-message -p -t e2e '#{pane_width} #{pane_height}' \; \
    capture-pane -p -e -N -t e2e 2>/dev/null
}

# Reads the screen with its colours: E2E_CH[row] holds the characters, E2E_FG[row] and
# E2E_BG[row] one palette code per column (hex digit, "-" default, "?" other), E2E_AT[row] the
# attributes (bold 1 + reverse 2). SOURCE... prints the screen as e2e_pane_screen does, of
# another pane than the test's.
e2e_grab() {
  local source=("$@")
  ((${#source[@]} > 0)) || source=(e2e_pane_screen)
  E2E_GRABBED=$("${source[@]}") || return 1
  local lines=() width height
  mapfile -t lines < <(printf '%s\n' "$E2E_GRABBED" | "$E2E_SCREEN_READER" rows 2>/dev/null)
  ((${#lines[@]} > 0)) || return 1
  read -r width height <<<"${lines[0]}"
  ((${#lines[@]} == 4 * height + 1)) || return 1
  E2E_CH=("" "${lines[@]:1:height}")
  E2E_FG=("" "${lines[@]:1+height:height}")
  E2E_BG=("" "${lines[@]:1+2*height:height}")
  E2E_AT=("" "${lines[@]:1+3*height:height}")
}

# ---------------------------------------------------------------------------------------------
# Cell colours, in the sixteen colours of the PC text palette

# The palette number of a colour name as one hex digit, "." for any.
e2e_colour_code() {
  local i
  [[ $1 == any ]] && { printf '.'; return 0; }
  for i in "${!E2E_COLOUR_NAMES[@]}"; do
    [[ ${E2E_COLOUR_NAMES[i]} == "$1" ]] && { printf '%x' "$i"; return 0; }
  done
  echo "e2e: unknown colour '$1'" >&2
  return 1
}

e2e_colour_name() {
  case $1 in
    -) echo default ;;
    .) echo any ;;
    [0-9a-f]) echo "${E2E_COLOUR_NAMES[16#$1]}" ;;
    *) echo "other" ;;
  esac
}

# "yellow on red": the colours of ROW, COL on the last grab.
e2e_cell_colour() {
  local row=$1 col=$2
  echo "$(e2e_colour_name "${E2E_FG[row]:col-1:1}") on $(e2e_colour_name "${E2E_BG[row]:col-1:1}")"
}

# Fails unless ROW, COL shows FG on BG (colour names) on the last grab.
e2e_expect_colour() {
  local row=$1 col=$2 want="$3 on $4" got
  got=$(e2e_cell_colour "$row" "$col")
  [[ $got == "$want" ]] && return 0
  e2e_fail "row $row, column $col: expected $want, found $got"
}

# ---------------------------------------------------------------------------------------------
# Waiting for a screen file

# Where a wait for the screen of FILE saves the pane's screen when it is another.
e2e_actual_file() {
  echo "$E2E_DIR/$(basename "$1" .screen).actual.screen"
}

# Whether the pane shows the screen of FILE now; OPTIONS... go to `e2e_screen match` (--exact,
# --rest-blank). Sets E2E_SCREEN_DIFF to what differs, E2E_DIFFS to the number of cells.
e2e_screen_is() {
  local file=$1
  shift
  E2E_SCREEN_DIFF=$(e2e_pane_screen |
    "$E2E_SCREEN_READER" match "$file" --actual "$(e2e_actual_file "$file")" "$@") && return 0
  E2E_DIFFS=${E2E_SCREEN_DIFF%% cells differ*}
  [[ $E2E_DIFFS =~ ^[0-9]+$ ]] || E2E_DIFFS=all
  return 1
}

e2e_fail_with_diff() {
  local line
  e2e_fail "$1"
  while read -r line; do
    e2e_fail "  $line"
  done <<<"$E2E_SCREEN_DIFF"
  e2e_fail "the pane's screen is in $(e2e_actual_file "$2"), the expected one in $2"
  e2e_dump_screen
}

# Waits until the pane shows the screen of FILE (OPTIONS... as for e2e_screen_is).
e2e_wait_for_screen() {
  local file=$1 why
  why=$("$E2E_SCREEN_READER" check "$file" 2>&1) || { e2e_fail "$why"; return 1; }
  e2e_poll "$E2E_TIMEOUT" e2e_screen_is "$@" && return 0
  e2e_fail_with_diff "timed out after ${E2E_TIMEOUT}s waiting for the screen of $file:" "$file"
  return 1
}

# Waits for the screen kept as screens/NAME.screen.
e2e_wait_golden() {
  local name=$1
  shift
  e2e_wait_for_screen "$E2E_SCREENS/$name.screen" "$@"
}

# ---------------------------------------------------------------------------------------------
# A screen built by a test: E2E_WANT_CH/FG/BG rows like those of e2e_grab, the colour "any" (".")
# and the character $E2E_ANY matching anything.

e2e_want_fill() {
  local cols=$1 rows=$2 ch=$3 fg bg row line fgs bgs
  fg=$(e2e_colour_code "$4") && bg=$(e2e_colour_code "$5") || return 1
  printf -v line '%*s' "$cols" ''
  fgs=${line// /$fg}
  bgs=${line// /$bg}
  line=${line// /$ch}
  E2E_WANT_CH=("") E2E_WANT_FG=("") E2E_WANT_BG=("")
  for ((row = 1; row <= rows; ++row)); do
    E2E_WANT_CH[row]=$line E2E_WANT_FG[row]=$fgs E2E_WANT_BG[row]=$bgs
  done
}

e2e_want_text() {
  local row=$1 col=$2 text=$3 fg bg run
  fg=$(e2e_colour_code "$4") && bg=$(e2e_colour_code "$5") || return 1
  local n=${#text}
  printf -v run '%*s' "$n" ''
  local ch=${E2E_WANT_CH[row]} fgs=${E2E_WANT_FG[row]} bgs=${E2E_WANT_BG[row]}
  E2E_WANT_CH[row]=${ch:0:col-1}$text${ch:col-1+n}
  E2E_WANT_FG[row]=${fgs:0:col-1}${run// /$fg}${fgs:col-1+n}
  E2E_WANT_BG[row]=${bgs:0:col-1}${run// /$bg}${bgs:col-1+n}
}

e2e_repeat() {
  local run
  printf -v run '%*s' "$1" ''
  printf '%s' "${run// /$2}"
}

# Writes the built screen into FILE, as a screen file.
e2e_write_wanted() {
  local file=$1 rows=$((${#E2E_WANT_CH[@]} - 1)) row col key fgs bgs letters
  local alphabet=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 next=0
  local legend='' text='' looks=''
  local -A letter_of=()
  for ((row = 1; row <= rows; ++row)); do
    fgs=${E2E_WANT_FG[row]} bgs=${E2E_WANT_BG[row]} letters=''
    for ((col = 0; col < ${#fgs}; ++col)); do
      key=${fgs:col:1}${bgs:col:1}
      if [[ -z ${letter_of[$key]-} ]]; then
        letter_of[$key]=${alphabet:next++:1}
        if [[ $key == .. ]]; then
          legend+="look ${letter_of[$key]} any"$'\n'
        else
          legend+="look ${letter_of[$key]} $(e2e_colour_name "${key:0:1}") on $(
            e2e_colour_name "${key:1:1}")"$'\n'
        fi
      fi
      letters+=${letter_of[$key]}
    done
    text+="|${E2E_WANT_CH[row]}|"$'\n'
    looks+="|$letters|"$'\n'
  done
  printf '# A screen built by %s.\nsize %dx%d\n%stext\n%slooks\n%s' "$E2E_NAME" \
    "${#E2E_WANT_CH[1]}" "$rows" "$legend" "$text" "$looks" >"$file"
}

# Waits until the screen is the built one; on a timeout, says how it differs.
e2e_wait_screen() {
  local timeout=${1:-$E2E_TIMEOUT} file=$E2E_DIR/expected.screen
  e2e_write_wanted "$file" || return 1
  E2E_TIMEOUT=$timeout e2e_wait_for_screen "$file"
}

# ---------------------------------------------------------------------------------------------
# A screen kept to compare with later, every character and colour

# Keeps the last grab as kept.screen in the check's directory, to tell later whether anything
# changed.
e2e_keep_grab() {
  printf '%s\n' "$E2E_GRABBED" |
    "$E2E_SCREEN_READER" save "$E2E_DIR/kept.screen" "The screen $E2E_NAME kept to compare with."
}

# Whether the last grab equals the kept one in every character and colour.
e2e_grab_is_kept() {
  local kept=$E2E_DIR/kept.screen
  E2E_SCREEN_DIFF=$(printf '%s\n' "$E2E_GRABBED" |
    "$E2E_SCREEN_READER" match "$kept" --exact --actual "$(e2e_actual_file "$kept")")
}

# Fails unless the last grab equals the kept one in every character and colour.
e2e_expect_unchanged() {
  e2e_grab_is_kept && return 0
  e2e_fail_with_diff "the screen changed:" "$E2E_DIR/kept.screen"
  return 1
}

# Keeps the screen as it is now, with the cursor.
e2e_keep_screen() {
  e2e_grab || return 1
  e2e_keep_grab || return 1
  E2E_KEPT_CURSOR=$(e2e_cursor_state)
}

e2e_screen_is_kept() {
  e2e_grab && e2e_grab_is_kept && e2e_cursor_is "$E2E_KEPT_CURSOR"
}

# Waits until the screen and the cursor are the kept ones again; WHY says when.
e2e_wait_kept_screen() {
  e2e_poll "$E2E_TIMEOUT" e2e_screen_is_kept && return 0
  local cursor
  cursor=$(e2e_cursor_state)
  [[ $cursor == "$E2E_KEPT_CURSOR" ]] || e2e_fail "the cursor is $cursor, was $E2E_KEPT_CURSOR"
  if e2e_grab_is_kept; then
    e2e_fail "the screen is the one from before ($1) but for the cursor"
  else
    e2e_fail_with_diff "the screen is not the one from before ($1):" "$E2E_DIR/kept.screen"
  fi
  return 1
}
