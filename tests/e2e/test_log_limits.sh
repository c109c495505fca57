#!/usr/bin/env bash
# The edges of the file system. The longest file a 64-bit offset allows (2^63 - 1 bytes, sparse,
# on tmpfs) is browsed from its last record, partial, and past it, and searched to a match near
# its end: record numbers of 18 digits, shown in the number form's exponent form, no failure. A CALLERS in a current directory whose full
# path is longer than PATH_MAX is searched like any other.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

NEEDLE=EDGES.ZIP
printf -v NEEDLE_RECORD '%-64s' "     Uploaded   $NEEDLE  123456 bytes Zmodem"
LONGEST=$((2 ** 63 - 1))
LAST=$((2 ** 57))          # the record count of the longest file; its last record has 63 bytes
NEEDLE_AT=$((LAST - 15))
# Beyond 16 digits the number form is the exponent form, 16 digits rounded: the same for every
# record number the browser and the search show near the end.
SHOWN_NEAR_LAST=1.441151880758559D+17
SHM_DIR=''

remove_shm_dir() {
  [[ -n $SHM_DIR ]] && rm -rf "$SHM_DIR"
  SHM_DIR=''
}
trap 'remove_shm_dir; e2e_cleanup' EXIT

# A sparse CALLERS of 2^63 - 1 bytes in a fresh directory on /dev/shm: NULs but for the needle
# record and the last record's 63 bytes, "L" to "z" and on. False where no such file can be made.
make_longest_log() {
  SHM_DIR=$(mktemp -d /dev/shm/quarrymark-e2e-XXXXXX 2>/dev/null) || return 1
  local log=$SHM_DIR/CALLERS last_text
  truncate -s "$LONGEST" "$log" 2>/dev/null || return 1
  printf '%s' "$NEEDLE_RECORD" | dd of="$log" bs=64 seek=$((NEEDLE_AT - 1)) conv=notrunc status=none &&
    printf -v last_text '%-63s' 'LAST RECORD, 63 BYTES' &&
    printf '%s' "$last_text" | dd of="$log" bs=64 seek=$((LAST - 1)) conv=notrunc status=none &&
    (($(stat -c %s "$log") == LONGEST))
}

# A number in the exponent form leaves too little of the row for the record, which the printing
# rules put on the next row: ROW holds the number (as shown) alone and the row below it the
# record, TEXT first.
expect_two_row_line() {
  local row=$1 number=" $2 " text=$3
  local rest=${E2E_ROWS[row]:${#number}}
  [[ ${E2E_ROWS[row]:0:${#number}} == "$number" && -z ${rest// /} &&
    ${E2E_ROWS[row + 1]} == "$text"* ]]
}

check_longest_log() {
  e2e_open_pane 80 25 || return 1
  e2e_start_program "q=\$PWD/quarrymark; cd $(printf %q "$SHM_DIR") && \$q; echo \"EXIT=\$?\"" || return 1
  e2e_start_browsing || return 1
  # Down first: records LAST + 22 down to LAST, blank but for the last one's 63 bytes.
  e2e_keys Down
  e2e_poll "$E2E_TIMEOUT" expect_two_row_line 22 "$SHOWN_NEAR_LAST" "LAST RECORD, 63 BYTES" ||
    { e2e_fail "Down does not show the last record at the bottom"; e2e_dump_screen; return 1; }
  e2e_expect_text 20 1 " $SHOWN_NEAR_LAST "
  # Home: LAST down to LAST - 22 on 46 rows, of which the last 23 stay in view.
  e2e_keys Home
  e2e_poll "$E2E_TIMEOUT" expect_two_row_line 8 "$SHOWN_NEAR_LAST" "$NEEDLE_RECORD" ||
    { e2e_fail "Home does not show record $NEEDLE_AT"; e2e_dump_screen; return 1; }
  e2e_keys End
  e2e_wait_text 23 1 " 1 " || return 1
  e2e_expect_text 1 1 " 23 "
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_search_for "$NEEDLE" || return 1
  e2e_poll "$E2E_TIMEOUT" expect_two_row_line 22 "$SHOWN_NEAR_LAST" "$NEEDLE_RECORD" ||
    { e2e_fail "no stop at record $NEEDLE_AT"; e2e_dump_screen; return 1; }
  e2e_grab || return 1
  e2e_expect_colour 23 10 yellow blue
  e2e_expect_colour 22 3 white blue
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit 3 || return 1
  (($(stat -c %s "$SHM_DIR/CALLERS") == LONGEST)) || e2e_fail "the log's size changed"
}

DEEP_NAME=$(printf 'd%.0s' {1..200})
DEEP_LEVELS=25  # 25 x 201 bytes: more than PATH_MAX (4096)

# The pane's shell goes down the deep directory one level at a time and starts the program there.
# shellcheck disable=SC2016  # expanded by the pane's shell
deep_command() {
  printf 'q=$PWD/quarrymark; for ((i = 0; i < %d; ++i)); do cd %s || break; done; ' \
    "$DEEP_LEVELS" "$DEEP_NAME"
  printf '(( ${#PWD} > 4096 )) && $q; echo "EXIT=$?"'
}

check_deep_directory() {
  local i
  e2e_open_pane 80 25 || return 1
  (
    cd "$E2E_DIR" || exit 1
    for ((i = 0; i < DEEP_LEVELS; ++i)); do
      mkdir "$DEEP_NAME" && cd "$DEEP_NAME" || exit 1
    done
    printf '%-64s%s' "     Logged off 23:50, on 19 min" "$NEEDLE_RECORD" >CALLERS
  ) || { e2e_fail "could not make the deep directory"; return 1; }
  e2e_start_program "$(deep_command)" || return 1
  e2e_search_for "$NEEDLE" || return 1
  e2e_wait_text 1 1 " 2    $NEEDLE_RECORD" || return 1
  e2e_grab || return 1
  e2e_expect_colour 1 7 yellow blue
  e2e_keys Escape
  e2e_wait_title_screen || return 1
  e2e_quit 3
}

if make_longest_log; then
  e2e_check "a log of 2^63 - 1 bytes: browsed past its end, searched to a match, no failure" \
    check_longest_log
else
  echo "skip a log of 2^63 - 1 bytes: /dev/shm takes no such file here"
fi
remove_shm_dir
e2e_check "CALLERS in a directory deeper than PATH_MAX is searched" check_deep_directory
e2e_finish
