#!/usr/bin/env bash
# The viewer (--view) as a user sees it, every cell and colour: the bundled sample at 80x25 (the
# first page, then a date, a search and the logon of the match's session), the same in a taller
# and wider pane, a log whose records all end in CR LF (not drawn, the newest records shown),
# and a log of form feeds and bells (no bell rung, nothing cleared); resizes redraw at once and
# a pane below 80x25 shows the size notice; F follows the log as records are appended, after a
# purge that moves it away and begins a new one too, until a key; q gives the terminal back as
# it was and leaves the log as it was.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

# shellcheck disable=SC2016  # expanded by the pane's shell
VIEW_RUN='./quarrymark --view CALLERS; echo "EXIT=$?"'
NOTICE='Quarrymark needs a terminal of at least 80 columns by 25 rows; this one is'

# Opens a COLS x ROWS pane over a copy of LOG (a file) and starts the viewer on it, waiting for
# STATUS on the status row, the last.
view_log() {
  local cols=$1 rows=$2 log=$3 status=$4
  e2e_open_pane "$cols" "$rows" || return 1
  cp "$log" "$E2E_DIR/CALLERS" || return 1
  e2e_keep_fingerprint "$E2E_DIR/CALLERS"
  e2e_shell "$VIEW_RUN"
  e2e_wait_text "$rows" 1 "$status"
}

# q ends the viewer with status 0, the log unchanged.
quit_viewer() {
  e2e_keys q
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q, expected 0"
  e2e_expect_fingerprint_kept "$E2E_DIR/CALLERS"
  ((E2E_CHECK_FAILED == 0))
}

# The first page of the sample, then d 1987-03-20 (the newest session of that day, record 2476),
# /VSCAN9.EXE (the download in record 2350, yellow, its caller JANET MURPHY on the status row)
# and l (her logon record, 2349, on the same screen).
check_sample() {
  view_log 80 25 "$E2E_SAMPLE" ' CALLERS │ 2977-3000/3000' || return 1
  e2e_wait_golden view-sample-3000 || return 1
  e2e_keys d
  e2e_type 1987-03-20
  e2e_wait_golden view-date-prompt || return 1
  e2e_keys Enter
  e2e_wait_text 25 1 ' CALLERS │ 2465-2488/3000 │ logon 2476 JAMES ROBERTS' || return 1
  e2e_keys /
  e2e_type VSCAN9.EXE
  e2e_keys Enter
  e2e_wait_golden view-sample-2350 || return 1
  e2e_keys l
  e2e_wait_golden view-sample-2349 || return 1
  quit_viewer
}

# A pane of 100x40 shows 39 records a page; PgDn goes down by 39.
check_taller_pane() {
  view_log 100 40 "$E2E_SAMPLE" ' CALLERS │ 2962-3000/3000' || return 1
  e2e_keys NPage
  e2e_wait_golden view-sample-100x40-2961 || return 1
  quit_viewer
}

# Every record ends in CR LF: one row each, the CR LF not drawn, the newest at the top.
check_crlf_log() {
  e2e_make_log "$E2E_WORK/crlf" --records 500 --seed 23 --shape crlf || return 1
  view_log 80 25 "$E2E_WORK/crlf" ' CALLERS │ 477-500/500' || return 1
  e2e_wait_golden view-crlf-500 || return 1
  quit_viewer
}

# A form feed and a bell in every record: shown as their glyphs, one row a record, no bell
# reaching the pane, nothing cleared.
check_form_feeds_and_bells() {
  e2e_make_log "$E2E_WORK/formfeed" --records 500 --seed 24 --shape formfeed || return 1
  e2e_open_pane 80 25 || return 1
  e2e_record_output
  cp "$E2E_WORK/formfeed" "$E2E_DIR/CALLERS" || return 1
  e2e_keep_fingerprint "$E2E_DIR/CALLERS"
  e2e_shell "$VIEW_RUN"
  e2e_wait_golden view-formfeed-500 || return 1
  e2e_settle_after e2e_keys NPage End Up || return 1
  e2e_wait_golden view-formfeed-2 || return 1
  local bells
  bells=$(e2e_bell_count)
  ((bells == 0)) || e2e_fail "$bells bells reached the pane"
  quit_viewer
}

# Resizes: larger at once shows more records, the current one kept; below 80x25 the notice, and
# back at 80x25 the screen from before.
check_resizes() {
  view_log 80 25 "$E2E_SAMPLE" ' CALLERS │ 2977-3000/3000' || return 1
  e2e_settle_after e2e_keys Down Down Down || return 1
  e2e_keep_screen || return 1
  e2e_resize 120 50
  e2e_wait_text 50 1 ' CALLERS │ 2952-3000/3000 │ logon 2996 KAREN MORRISON' || return 1
  e2e_wait_text 1 1 '3000 ' || return 1
  e2e_resize 80 24
  e2e_wait_text 1 1 "$NOTICE" || return 1
  e2e_resize 80 25
  e2e_wait_kept_screen "the resizes" || return 1
  quit_viewer
}

# A logon record of CALLER N, appended to the pane's log as the host appends a record.
append_logon() {
  printf '%-64s' "CALLER $1             DALLAS, TX        03-26-87 09:$2  2400" >>"$E2E_DIR/CALLERS"
}

# F at record 10: the newest page; each record appended shows at the top as the newest, the
# current one, with its session on the status row; after the log is moved away and a new one
# begun, the new one's records; a key stops the following and does nothing else.
check_follow() {
  view_log 80 25 "$E2E_SAMPLE" ' CALLERS │ 2977-3000/3000' || return 1
  e2e_keys g 1 0 Enter F
  e2e_wait_text 25 1 ' Following (any key stops) │ 2977-3000/3000' || return 1
  local n
  for n in 3001 3002 3003; do
    append_logon "$n" "${n:2}"
    e2e_wait_text 25 1 " Following (any key stops) │ $((n - 23))-$n/$n │ logon $n CALLER $n" ||
      return 1
    e2e_wait_text 1 1 "$n CALLER $n " || return 1
  done
  mv "$E2E_DIR/CALLERS" "$E2E_DIR/CALLERS.1" || return 1
  append_logon 1 00
  e2e_wait_text 25 1 ' Following a new log under the name (any key stops) │ 1-1/1 │ logon 1' || return 1
  append_logon 2 01
  e2e_wait_text 1 1 '2 CALLER 2 ' || return 1
  e2e_keys x
  e2e_wait_text 25 1 ' CALLERS │ 1-2/2 │ logon 2 CALLER 2' || return 1
  e2e_keys q
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 0 ]] || e2e_fail "exit status $E2E_EXIT after q, expected 0"
  ((E2E_CHECK_FAILED == 0))
}

# From a shell's screen, the viewer: the shell's screen, modes and stty back after KEYS... and
# then END (a function) ends it with exit status STATUS.
view_from_shell_screen() {
  local status=$1 end=$2
  shift 2
  e2e_open_pane 80 25 || return 1
  cp "$E2E_SAMPLE" "$E2E_DIR/CALLERS" || return 1
  e2e_shell 'stty -a > stty.before; echo shell screen marker'
  e2e_wait_text 2 1 'shell screen marker' || return 1
  e2e_wait_text 3 1 '$ ' || return 1
  E2E_MODES_BEFORE=$(e2e_pane_modes)
  local command="$VIEW_RUN; stty -a > stty.after"
  e2e_type "$command"
  e2e_wait_text 3 1 "\$ $command" || return 1
  E2E_SHELL_ROWS=("${E2E_ROWS[@]}")
  e2e_keys Enter
  e2e_wait_text 25 1 ' CALLERS │ 2977-3000/3000' || return 1
  e2e_keys "$@"
  "$end" || return 1
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == "$status" ]] || e2e_fail "exit status $E2E_EXIT, expected $status"
  e2e_expect_shell_back
}

# A search, the help, q.
after_search_and_help() {
  e2e_wait_text 25 1 ' CALLERS │ 2378-2401/3000 │ logon 2388 JUDY MEYER 1987-03-20 08:05' ||
    return 1
  e2e_keys q
}

check_terminal_given_back() {
  view_from_shell_screen 0 after_search_and_help / T E R M N L 4 C Enter h Escape
}

# SIGTERM while following the log.
terminated_while_following() {
  e2e_wait_text 25 1 ' Following (any key stops)' || return 1
  e2e_find_program || return 1
  kill -TERM "$E2E_PID"
}

check_terminated_while_following() {
  view_from_shell_screen 143 terminated_while_following F
}

# A log that cannot be opened: one line on standard error, status 2, no screen.
check_missing_log() {
  e2e_open_pane 80 25 || return 1
  e2e_shell './quarrymark --view nosuch; echo "EXIT=$?"'
  e2e_wait_exit || return 1
  [[ $E2E_EXIT == 2 ]] || e2e_fail "exit status $E2E_EXIT, expected 2"
  e2e_expect_text $((E2E_EXIT_ROW - 1)) 1 'quarrymark: nosuch: No such file or directory'
  [[ ! -e $E2E_DIR/CALLERS ]] || e2e_fail "a CALLERS was created"
  ((E2E_CHECK_FAILED == 0))
}

e2e_check "the sample at 80x25: the first page, a date, a search, the logon" check_sample
e2e_check "a pane of 100x40: 39 records a page" check_taller_pane
e2e_check "a CR LF log: one row a record, the CR LF not drawn" check_crlf_log
e2e_check "form feeds and bells: glyphs, no bell, nothing cleared" check_form_feeds_and_bells
e2e_check "resizes: more records at once, the notice below 80x25, the same screen back" \
  check_resizes
e2e_check "F: records appended show at once, a new log under the name too, until a key" \
  check_follow
e2e_check "the terminal given back after q: the shell's screen, modes and stty" \
  check_terminal_given_back
e2e_check "SIGTERM while following: the terminal given back, status 143" \
  check_terminated_while_following
e2e_check "a missing log: the reason, status 2, nothing created" check_missing_log
e2e_finish
