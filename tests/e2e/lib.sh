# Helpers for end-to-end tests of the real program in tmux. A test script sources this file, then
#
#   e2e_init "$@"                      # arguments: the quarrymark binary, a work directory
#   e2e_check "what it shows" check_function
#   ...
#   e2e_finish                         # prints "e2e NAME: P passed, F failed", exits 0 or 1
#
# Each script gets a private tmux server, killed on every way out. Each check opens its own pane
# (e2e_open_pane) running an interactive bash in a fresh directory holding ./quarrymark, types
# into it, waits for the screen by polling, and reads back text, cell colours, the raw bytes sent
# to the pane, and the program's exit status. A check function returns non-zero on failure, after
# saying why with e2e_fail.
#
# shellcheck disable=SC2034  # E2E_* results are read by the test scripts

export LC_ALL=C.UTF-8
unset TMUX TMUX_PANE

E2E_POLL=0.05
E2E_TIMEOUT=${E2E_TIMEOUT:-30}   # seconds for one wait; generous, for loaded machines
E2E_BUDGET=${E2E_BUDGET:-100}    # seconds for the whole script, below the test runner's limit
E2E_TERM=tmux-256color
E2E_BLOCK='█'
E2E_ANY=$'\x1f'                  # an expected character that matches any character
E2E_RUN='./quarrymark; echo "EXIT=$?"'

E2E_PASSED=0
E2E_FAILED=0
E2E_CHECK_FAILED=0
E2E_PANE_COUNT=0

e2e_init() {
  E2E_NAME=$(basename "$0" .sh)
  if (($# != 2)); then
    echo "usage: $0 QUARRYMARK_BINARY WORK_DIRECTORY" >&2
    exit 2
  fi
  if [[ ! -x $1 ]]; then
    echo "e2e $E2E_NAME: no program at $1" >&2
    exit 2
  fi
  E2E_BIN=$(realpath "$1")
  E2E_WORK=$(realpath -m "$2")
  if [[ $E2E_WORK == / || $E2E_WORK == "$HOME" ]]; then
    echo "e2e $E2E_NAME: refusing $E2E_WORK as the work directory (it is emptied)" >&2
    exit 2
  fi
  rm -rf "$E2E_WORK"
  mkdir -p "$E2E_WORK"
  E2E_SOCKET="qm-$E2E_NAME-$$-$RANDOM"
  E2E_END_MS=$(($(e2e_now_ms) + E2E_BUDGET * 1000))
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM HUP
  e2e_start_watchdog
}

e2e_cleanup() {
  e2e_kill_server
  [[ -n ${E2E_WATCHDOG-} ]] && kill "$E2E_WATCHDOG" 2>/dev/null
  return 0
}

e2e_kill_server() {
  tmux -L "$E2E_SOCKET" -f /dev/null kill-server >/dev/null 2>&1
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$E2E_SOCKET"
}

# The tmux server outlives a script killed outright (a test runner's timeout): a watchdog kills
# the server once the script is gone.
e2e_start_watchdog() {
  local script=$$
  (
    trap - EXIT INT TERM HUP
    while kill -0 "$script" 2>/dev/null; do sleep 1; done
    e2e_kill_server
  ) </dev/null >/dev/null 2>&1 &
  E2E_WATCHDOG=$!
}

e2e_tmux() {
  tmux -L "$E2E_SOCKET" -f /dev/null "$@"
}

# ---------------------------------------------------------------------------------------------
# Checks and their outcome

e2e_fail() {
  echo "    $*" >&2
  E2E_CHECK_FAILED=1
  return 1
}

e2e_check() {
  local description=$1
  shift
  E2E_CHECK_FAILED=0
  if (($(e2e_now_ms) >= E2E_END_MS)); then
    echo "FAIL $description: not run, the script is out of time" >&2
    ((++E2E_FAILED))
    return
  fi
  if "$@" && ((E2E_CHECK_FAILED == 0)); then
    echo "ok   $description"
    ((++E2E_PASSED))
  else
    echo "FAIL $description" >&2
    ((++E2E_FAILED))
  fi
  e2e_close_pane
}

e2e_finish() {
  echo "e2e $E2E_NAME: $E2E_PASSED passed, $E2E_FAILED failed"
  ((E2E_FAILED == 0))
  exit
}

# ---------------------------------------------------------------------------------------------
# The pane

# Opens a COLS x ROWS pane with an interactive bash in a fresh directory ($E2E_DIR) holding a
# link ./quarrymark to the binary, and waits for its first prompt "$ ".
e2e_open_pane() {
  local cols=$1 rows=$2
  e2e_close_pane
  ((++E2E_PANE_COUNT))
  E2E_DIR=$E2E_WORK/pane-$E2E_PANE_COUNT
  mkdir -p "$E2E_DIR"
  ln -s "$E2E_BIN" "$E2E_DIR/quarrymark"
  local shell
  shell=$(printf '%q ' env -i "PATH=$PATH" "HOME=$E2E_DIR" "TERM=$E2E_TERM" "LC_ALL=C.UTF-8" \
    'PS1=$ ' 'PS2=> ' HISTFILE=/dev/null bash --norc --noprofile)
  e2e_tmux new-session -d -s e2e -x "$cols" -y "$rows" -c "$E2E_DIR" "$shell" \; \
    set-option -g status off \; set-option -g window-size manual ||
    { e2e_fail "could not start tmux"; return 1; }
  e2e_wait_text 1 1 '$ '
}

e2e_close_pane() {
  e2e_tmux kill-session -t e2e >/dev/null 2>&1
  return 0
}

e2e_resize() {
  e2e_tmux resize-window -t e2e -x "$1" -y "$2"
}

# A tmux format of the pane, e.g. e2e_pane_info cursor_flag, alternate_on, pane_width.
e2e_pane_info() {
  e2e_tmux display-message -p -t e2e "#{$1}"
}

# ---------------------------------------------------------------------------------------------
# Typing

# Literal text, typed as is.
e2e_type() {
  e2e_tmux send-keys -t e2e -l -- "$1"
}

# Named keys (F1, Home, End, PPage, NPage, Up, Down, Left, Right, Escape, Enter, BSpace, ...),
# or single characters.
e2e_keys() {
  e2e_tmux send-keys -t e2e -- "$@"
}

# Types a command line at the shell prompt and runs it.
e2e_shell() {
  e2e_type "$1"
  e2e_keys Enter
}

# ---------------------------------------------------------------------------------------------
# Reading the screen

# Reads the screen into E2E_ROWS[1..height], each padded with blanks to the pane's width.
e2e_capture() {
  local size width height
  size=$(e2e_tmux display-message -p -t e2e '#{pane_width} #{pane_height}' 2>/dev/null) ||
    return 1
  read -r width height <<<"$size"
  local lines=()
  mapfile -t lines < <(e2e_tmux capture-pane -p -N -t e2e 2>/dev/null) || return 1
  E2E_ROWS=("")
  local row line blanks
  printf -v blanks '%*s' "$width" ''
  for ((row = 1; row <= height; ++row)); do
    line=${lines[row - 1]-}
    line=$line${blanks:${#line}}
    E2E_ROWS[row]=${line:0:width}
  done
}

# Prints row N of the screen as it is now.
e2e_row() {
  e2e_capture && printf '%s\n' "${E2E_ROWS[$1]-}"
}

e2e_dump_screen() {
  local row
  echo "    screen now:" >&2
  e2e_capture || { echo "    (no pane)" >&2; return; }
  for ((row = 1; row < ${#E2E_ROWS[@]}; ++row)); do
    printf '    %2d|%s|\n' "$row" "${E2E_ROWS[row]}" >&2
  done
}

e2e_now_ms() {
  local now=${EPOCHREALTIME/[.,]/}
  echo $((now / 1000))
}

# Polls until the command "$@" succeeds, at most TIMEOUT seconds; the command sees a fresh capture.
e2e_poll() {
  local timeout=$1
  shift
  local deadline=$(($(e2e_now_ms) + timeout * 1000))
  ((deadline > E2E_END_MS)) && deadline=$E2E_END_MS
  while :; do
    if e2e_capture; then
      "$@" && return 0
    elif [[ -z $(e2e_tmux list-sessions 2>/dev/null) ]]; then
      e2e_fail "the pane is gone (its shell ended)"
      return 1
    fi
    (($(e2e_now_ms) >= deadline)) && return 1
    sleep "$E2E_POLL"
  done
}

e2e_text_is_at() {
  local row=$1 col=$2 text=$3
  [[ ${E2E_ROWS[row]:col-1:${#text}} == "$text" ]]
}

# Waits until TEXT shows at ROW, COL.
e2e_wait_text() {
  local row=$1 col=$2 text=$3 timeout=${4:-$E2E_TIMEOUT}
  e2e_poll "$timeout" e2e_text_is_at "$row" "$col" "$text" && return 0
  e2e_fail "timed out after ${timeout}s waiting for '$text' at row $row, column $col"
  e2e_dump_screen
  return 1
}

# Sets E2E_MATCH (BASH_REMATCH of the match) and E2E_MATCH_ROW for the first row matching.
e2e_screen_matches() {
  local pattern=$1 row
  for ((row = 1; row < ${#E2E_ROWS[@]}; ++row)); do
    if [[ ${E2E_ROWS[row]} =~ $pattern ]]; then
      E2E_MATCH=("${BASH_REMATCH[@]}")
      E2E_MATCH_ROW=$row
      return 0
    fi
  done
  return 1
}

# Waits until a row of the screen matches the extended regular expression PATTERN.
e2e_wait_match() {
  local pattern=$1 timeout=${2:-$E2E_TIMEOUT}
  e2e_poll "$timeout" e2e_screen_matches "$pattern" && return 0
  e2e_fail "timed out after ${timeout}s waiting for a row matching /$pattern/"
  e2e_dump_screen
  return 1
}

# Waits for the "EXIT=n" that $E2E_RUN prints after the program; sets E2E_EXIT and E2E_EXIT_ROW.
e2e_wait_exit() {
  e2e_wait_match '^EXIT=([0-9]+) *$' "${1:-$E2E_TIMEOUT}" || return 1
  E2E_EXIT=${E2E_MATCH[1]}
  E2E_EXIT_ROW=$E2E_MATCH_ROW
}

# Fails unless ROW, COL holds TEXT on the last capture.
e2e_expect_text() {
  local row=$1 col=$2 text=$3
  e2e_text_is_at "$row" "$col" "$text" && return 0
  e2e_fail "row $row, column $col: expected '$text', found '${E2E_ROWS[row]:col-1:${#text}}'"
}

# ---------------------------------------------------------------------------------------------
# Cell colours, in the sixteen colours of the PC text palette

E2E_COLOUR_NAMES=(black blue green cyan red magenta brown lightgrey
  darkgrey lightblue lightgreen lightcyan lightred lightmagenta yellow white)
E2E_ANSI_TO_PC=(0 4 2 6 1 5 3 7)

# The palette number of a colour name, as one hex digit.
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

# One hex digit for a terminal colour index (0-15), "-" for the default, "?" for anything else.
e2e_palette_code() {
  local index=$1
  if ((index == -1)); then
    printf -- '-'
  elif ((index >= 0 && index < 16)); then
    printf '%x' $((E2E_ANSI_TO_PC[index % 8] + index / 8 * 8))
  else
    printf '?'
  fi
}

# Applies one SGR parameter list to the state in fg, bg (terminal colour indexes, -1 default,
# -2 other), bold and reverse.
e2e_apply_sgr() {
  local params=${1//:/;} list i
  IFS=';' read -ra list <<<"$params"
  ((${#list[@]} == 0)) && list=(0)
  for ((i = 0; i < ${#list[@]}; ++i)); do
    local p=${list[i]:-0}
    p=$((10#$p))
    case $p in
      0) fg=-1 bg=-1 bold=0 reverse=0 ;;
      1) bold=1 ;;
      22) bold=0 ;;
      7) reverse=1 ;;
      27) reverse=0 ;;
      3[0-7]) fg=$((p - 30)) ;;
      39) fg=-1 ;;
      4[0-7]) bg=$((p - 40)) ;;
      49) bg=-1 ;;
      9[0-7]) fg=$((p - 90 + 8)) ;;
      10[0-7]) bg=$((p - 100 + 8)) ;;
      38 | 48)
        local value=-2
        if [[ ${list[i + 1]-} == 5 ]]; then
          value=$((10#${list[i + 2]:-0}))
          ((value > 15)) && value=-2
          ((i += 2))
        elif [[ ${list[i + 1]-} == 2 ]]; then
          ((i += 4))
        fi
        if ((p == 38)); then fg=$value; else bg=$value; fi
        ;;
    esac
  done
}

# The palette codes a cell shows with the current state: bold brightens a dark foreground (as on
# an eight-colour terminal), reverse swaps the two.
e2e_state_codes() {
  local shown_fg=$fg
  ((bold && fg >= 0 && fg < 8)) && shown_fg=$((fg + 8))
  fg_code=$(e2e_palette_code "$shown_fg")
  bg_code=$(e2e_palette_code "$bg")
  if ((reverse)); then
    local swap=$fg_code
    fg_code=$bg_code
    bg_code=$swap
  fi
}

# Reads the screen with its colours: E2E_CH[row] holds the characters, E2E_FG[row] and
# E2E_BG[row] one palette code per column (hex digit, "-" default, "?" other).
e2e_grab() {
  local size width height
  size=$(e2e_tmux display-message -p -t e2e '#{pane_width} #{pane_height}' 2>/dev/null) ||
    return 1
  read -r width height <<<"$size"
  local lines=()
  mapfile -t lines < <(e2e_tmux capture-pane -p -e -N -t e2e 2>/dev/null) || return 1
  E2E_CH=("") E2E_FG=("") E2E_BG=("")
  local fg=-1 bg=-1 bold=0 reverse=0 fg_code=- bg_code=-
  local row parts part text chars fgs bgs run blanks
  printf -v blanks '%*s' "$width" ''
  for ((row = 1; row <= height; ++row)); do
    chars='' fgs='' bgs=''
    IFS=$'\e' read -ra parts <<<"${lines[row - 1]-}"
    local first=1
    for part in "${parts[@]}"; do
      if ((first)); then
        text=$part
        first=0
      elif [[ $part =~ ^\[([0-9:\;]*)([A-Za-z])(.*)$ ]]; then
        text=${BASH_REMATCH[3]}
        if [[ ${BASH_REMATCH[2]} == m ]]; then
          e2e_apply_sgr "${BASH_REMATCH[1]}"
          e2e_state_codes
        fi
      else
        text=$part
      fi
      ((${#text} == 0)) && continue
      printf -v run '%*s' "${#text}" ''
      chars+=$text
      fgs+=${run// /$fg_code}
      bgs+=${run// /$bg_code}
    done
    if ((${#chars} < width)); then
      local missing=$((width - ${#chars}))
      run=${blanks:0:missing}
      chars+=$run
      fgs+=${run// /-}
      bgs+=${run// /-}
    fi
    E2E_CH[row]=${chars:0:width}
    E2E_FG[row]=${fgs:0:width}
    E2E_BG[row]=${bgs:0:width}
  done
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
# An expected screen: E2E_WANT_CH/FG/BG rows like those of e2e_grab; the colour "any" and the
# character $E2E_ANY match anything.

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

# Compares the last grab with the expected screen, cell by cell, as a user sees it: the
# foreground of a blank and the background of a full block do not show, so they are not compared.
# Sets E2E_DIFFS to the number of cells that differ and E2E_DIFF_LINES to the first few of them.
e2e_diff_screen() {
  local rows=$((${#E2E_WANT_CH[@]} - 1)) row col
  E2E_DIFFS=0
  E2E_DIFF_LINES=()
  for ((row = 1; row <= rows; ++row)); do
    local want_ch=${E2E_WANT_CH[row]} want_fg=${E2E_WANT_FG[row]} want_bg=${E2E_WANT_BG[row]}
    local got_ch=${E2E_CH[row]-} got_fg=${E2E_FG[row]-} got_bg=${E2E_BG[row]-}
    [[ $want_ch == "$got_ch" && $want_fg == "$got_fg" && $want_bg == "$got_bg" ]] && continue
    for ((col = 1; col <= ${#want_ch}; ++col)); do
      local wc=${want_ch:col-1:1} wf=${want_fg:col-1:1} wb=${want_bg:col-1:1}
      local gc=${got_ch:col-1:1} gf=${got_fg:col-1:1} gb=${got_bg:col-1:1}
      [[ $wc == " " || ($wc == "$E2E_ANY" && $gc == " ") ]] && wf=.
      [[ $wc == "$E2E_BLOCK" ]] && wb=.
      if [[ ($wc != "$E2E_ANY" && $wc != "$gc") || ($wf != . && $wf != "$gf") ||
        ($wb != . && $wb != "$gb") ]]; then
        ((++E2E_DIFFS))
        if ((${#E2E_DIFF_LINES[@]} < 8)); then
          [[ $wc == "$E2E_ANY" ]] && wc='any'
          E2E_DIFF_LINES+=("row $row, column $col: expected '$wc' $(e2e_colour_name "$wf") on $(
            e2e_colour_name "$wb"), found '$gc' $(e2e_colour_name "$gf") on $(e2e_colour_name "$gb")")
        fi
      fi
    done
  done
  ((E2E_DIFFS == 0))
}

e2e_grab_is_wanted() {
  e2e_grab && e2e_diff_screen
}

# Waits until the screen is the expected one; on a timeout, says how the last grab differs.
e2e_wait_screen() {
  local timeout=${1:-$E2E_TIMEOUT} line
  e2e_poll "$timeout" e2e_grab_is_wanted && return 0
  e2e_fail "timed out after ${timeout}s waiting for the expected screen; $E2E_DIFFS cells differ:"
  for line in "${E2E_DIFF_LINES[@]}"; do
    e2e_fail "  $line"
  done
  e2e_dump_screen
  return 1
}

# Keeps the last grab, to tell later whether anything changed.
e2e_keep_grab() {
  E2E_KEPT_CH=("${E2E_CH[@]}") E2E_KEPT_FG=("${E2E_FG[@]}") E2E_KEPT_BG=("${E2E_BG[@]}")
}

# Fails unless the last grab equals the kept one in every character and colour.
e2e_expect_unchanged() {
  local row
  for ((row = 1; row < ${#E2E_KEPT_CH[@]}; ++row)); do
    if [[ ${E2E_CH[row]-} != "${E2E_KEPT_CH[row]}" || ${E2E_FG[row]-} != "${E2E_KEPT_FG[row]}" ||
      ${E2E_BG[row]-} != "${E2E_KEPT_BG[row]}" ]]; then
      e2e_fail "row $row changed: was '${E2E_KEPT_CH[row]}', is '${E2E_CH[row]-}'"
      return 1
    fi
  done
}

# ---------------------------------------------------------------------------------------------
# The raw output of the pane, and the program's process

# Records every byte written to the pane from now on into $E2E_DIR/pane.raw.
e2e_record_output() {
  : >"$E2E_DIR/pane.raw"
  e2e_tmux pipe-pane -O -t e2e "cat >> $(printf '%q' "$E2E_DIR/pane.raw")"
}

# The number of BEL bytes in the recorded output, not counting those that end an OSC sequence.
e2e_bell_count() {
  local count
  count=$(perl -0777 -ne 's/\e\][^\a\e]*(?:\a|\e\\)//g; print tr/\a//' "$E2E_DIR/pane.raw")
  echo "${count:-0}"
}

e2e_has_bells() {
  (($(e2e_bell_count) >= $1))
}

# Waits until the recorded output holds at least N bells.
e2e_wait_bells() {
  local want=$1 timeout=${2:-$E2E_TIMEOUT}
  e2e_poll "$timeout" e2e_has_bells "$want" && return 0
  e2e_fail "timed out after ${timeout}s waiting for bell number $want (the output has $(e2e_bell_count))"
  return 1
}

# Sets E2E_PID to the process id of the program the pane's shell runs, waiting for it to start:
# the process named quarrymark in the terminal's foreground process group, or else its leader.
e2e_find_program() {
  local shell_pid
  shell_pid=$(e2e_pane_info pane_pid) || return 1
  e2e_poll "$E2E_TIMEOUT" e2e_foreground_program "$shell_pid" && return 0
  e2e_fail "no program runs in the foreground of the pane's shell (pid $shell_pid)"
}

# The fields of /proc/PID/stat after the command name (state, ppid, pgrp, session, tty_nr,
# tpgid, ...) into E2E_STAT, the command name into E2E_COMM.
e2e_read_stat() {
  local line
  line=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  E2E_COMM=${line#*\(}
  E2E_COMM=${E2E_COMM%)*}
  read -ra E2E_STAT <<<"${line##*) }"
}

e2e_foreground_program() {
  local shell_pid=$1 tpgid stat pid
  e2e_read_stat "$shell_pid" || return 1
  tpgid=${E2E_STAT[5]}
  ((tpgid > 0 && tpgid != shell_pid)) || return 1
  E2E_PID=$tpgid
  for stat in /proc/[0-9]*/stat; do
    pid=${stat//[^0-9]/}
    e2e_read_stat "$pid" || continue
    if [[ ${E2E_STAT[2]} == "$tpgid" && $E2E_COMM == quarrymark ]]; then
      E2E_PID=$pid
      return 0
    fi
  done
  return 0
}

# Reads a log of printable 64-byte records into RECORDS[1..RECORD_COUNT].
e2e_load_records() {
  local file=$1 size
  size=$(stat -c %s "$file") || return 1
  if ((size % 64 != 0)) || LC_ALL=C grep -q '[^ -~]' "$file"; then
    e2e_fail "$file is not a log of whole, printable 64-byte records"
    return 1
  fi
  RECORDS=("")
  mapfile -t -O 1 RECORDS < <(LC_ALL=C fold -b -w 64 "$file")
  RECORD_COUNT=$((size / 64))
}

# Waits until the title screen shows: its texts, bars and colours.
e2e_wait_title_screen() {
  e2e_want_fill 80 25 "$E2E_ANY" any any
  e2e_want_text 1 1 "$(e2e_repeat 6 "$E2E_BLOCK")" red black
  e2e_want_text 1 7 "V1.0" yellow red
  e2e_want_text 8 26 "       Quarrymark       " yellow red
  e2e_want_text 12 26 " 1. search callers file " yellow red
  e2e_want_text 13 26 " 2. browse callers file " yellow red
  e2e_want_text 14 26 " 3. quit                " yellow red
  e2e_want_text 25 1 "$(e2e_repeat 19 "$E2E_BLOCK")" red black
  e2e_want_text 25 20 "For use with RBBS 17.1A callers file" yellow red
  e2e_wait_screen || { e2e_fail "no title screen"; return 1; }
}

# The title screen, cell by cell, into the expected grid at its top-left; of the banner only
# its first characters, "V1.0", are fixed.
e2e_want_title_screen() {
  local row blocks34 blocks80
  blocks34=$(e2e_repeat 34 "$E2E_BLOCK")
  blocks80=$(e2e_repeat 80 "$E2E_BLOCK")
  e2e_want_fill 80 25 ' ' black blue
  for ((row = 6; row <= 15; ++row)); do
    e2e_want_text "$row" 23 "$blocks34" black blue
  done
  for ((row = 7; row <= 16; ++row)); do
    e2e_want_text "$row" 25 "$blocks34" red black
  done
  e2e_want_text 1 1 "$blocks80" red black
  e2e_want_text 25 1 "$blocks80" red black
  e2e_want_text 1 7 "V1.0$(e2e_repeat 63 "$E2E_ANY")" yellow red
  e2e_want_text 25 20 "For use with RBBS 17.1A callers file" yellow red
  e2e_want_text 8 26 "       Quarrymark       " yellow red
  e2e_want_text 10 26 "            Ver 1.0     " yellow red
  e2e_want_text 12 26 " 1. search callers file " yellow red
  e2e_want_text 13 26 " 2. browse callers file " yellow red
  e2e_want_text 14 26 " 3. quit                " yellow red
}

# The key wait after a failure drops keys typed before it starts, so a key goes in again, up to
# ROUNDS times, until the program has ended; sets E2E_EXIT and E2E_EXIT_ROW.
e2e_press_until_exit() {
  local rounds=$1 round
  for ((round = 0; round < rounds; ++round)); do
    e2e_keys Space
    if e2e_poll 1 e2e_screen_matches '^EXIT=([0-9]+) *$'; then
      E2E_EXIT=${E2E_MATCH[1]} E2E_EXIT_ROW=$E2E_MATCH_ROW
      return 0
    fi
  done
  e2e_fail "the program did not end at a key"
  e2e_dump_screen
  return 1
}
