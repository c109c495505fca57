#!/usr/bin/env bash
# Tight limits on the process, in tmux. With six descriptors the program starts, and the log it
# cannot open then fails the search with its message on the screen and the system's reason
# ("Too many open files") on standard error. Under address-space limits (ulimit -v) from below
# the least the program loads in to well above what it needs, --help, --version, --find and the
# full-screen program (started, a search, the quit) each end as they should or with the
# program's own "quarrymark: Cannot allocate memory", never with an abort, an uncaught exception
# or a message of a library's; the terminal's modes are always given back. (Below the least, the
# system's loader says it cannot map the program, status 127.) The sanitizer build, whose runtime
# needs an unlimited address space and descriptors of its own, is not run under the limits.
# Arguments: the quarrymark binary, a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

OUT_OF_MEMORY='quarrymark: Cannot allocate memory'
LOG=$E2E_WORK/CALLERS.40
STEP_KIB=32
SPAN_KIB=1536

# The script the pane's shell runs: the program (itself, not through the launcher, which would
# need memory of its own) under each limit given as its arguments in turn, the keys typed by the
# test; run N writes its standard error to err.N, its status to status.N and the terminal's modes
# to stty.N.
write_run_script() {
  cat >"$E2E_DIR/run.sh" <<EOF
stty -a >stty.before
n=0
for limit in "\$@"; do
  n=\$((n + 1))
  (ulimit \$limit && exec $(printf %q "$E2E_BIN") </dev/null) 2>err.\$n
  echo \$? >status.\$n
  stty -a >stty.\$n
done
echo DONE
EOF
}

place_log() {
  cp "$LOG" "$E2E_DIR/CALLERS"
}

# With six descriptors (three open, the terminal, two for the signal handling) the program
# starts; the search then cannot open the log.
check_descriptors_for_the_log() {
  e2e_open_pane 80 25 || return 1
  place_log || return 1
  e2e_shell 'stty -a > stty.before; (ulimit -n 6; exec ./quarrymark) 2>err; echo "EXIT=$?"'
  e2e_wait_title_screen || return 1
  e2e_search_for NOWHERE.ZIP || return 1
  e2e_wait_failure 'Path/File access error' || return 1
  e2e_answer_last_key || return 1
  [[ $E2E_EXIT == 1 ]] || e2e_fail "exit status $E2E_EXIT, expected 1"
  [[ $(<"$E2E_DIR/err") == "quarrymark: CALLERS: Too many open files" ]] ||
    e2e_fail "standard error says '$(<"$E2E_DIR/err")'"
  e2e_shell 'stty -a > stty.after'
  e2e_until "$E2E_TIMEOUT" test -s "$E2E_DIR/stty.after" || return 1
  e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.after"
}

# Whether the program's own code ran under an address-space limit of KIB kibibytes.
program_runs_under() {
  local said
  said=$( (ulimit -v "$1" && exec "$E2E_BIN" --version) 2>&1)
  [[ $said == quarrymark* ]]
}

# The least limit in kibibytes under which the program's own code runs, between 1 MiB and
# 64 MiB, by bisection.
least_limit() {
  local low=1024 high=65536 middle
  program_runs_under "$high" || return 1
  while ((high - low > 4)); do
    middle=$(((low + high) / 2))
    if program_runs_under "$middle"; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}

# An end of a run under a memory limit that is allowed: STATUS with standard error ERROR, for a
# run whose success is status WANT.
allowed_end() {
  local status=$1 error=$2 want=$3
  if [[ $status == "$want" && -z $error ]]; then return 0; fi
  if [[ $status == 127 && $error == *"error while loading shared libraries"* ]]; then return 0; fi
  if [[ $status == 127 && $error == "cannot allocate TLS data structures"* ]]; then return 0; fi
  [[ $status == [12] && ($error == "$OUT_OF_MEMORY" ||
    $error =~ ^quarrymark:\ cannot\ read\ the\ terminfo\ entry\ .*:\ Cannot\ allocate\ memory$) ]]
}

# --help, --version and --find under each limit: the answer, or the program's own message.
check_command_line_under_limits() {
  local limit status error
  for ((limit = LEAST - 64; limit <= LEAST + SPAN_KIB; limit += STEP_KIB)); do
    for run in "--help|0" "--version|0" "--find TERMNL4C.LZH $E2E_SAMPLE|0" "--find NOWHERE $E2E_SAMPLE|1"; do
      # shellcheck disable=SC2086  # the options are words
      error=$( (ulimit -v "$limit" && exec "$E2E_BIN" ${run%|*}) 2>&1 >/dev/null)
      status=$?
      allowed_end "$status" "$error" "${run#*|}" ||
        e2e_fail "ulimit -v $limit, ${run%|*}: status $status, standard error '$error'"
    done
  done
  ((E2E_CHECK_FAILED == 0))
}

title_shows() {
  e2e_text_is_at 12 26 " 1. search callers file "
}

listing_ended() {
  e2e_screen_matches "^ 1    " || e2e_screen_matches "in module QUARRYMK at address"
}

# The run numbered N has ended, or the screen shows what WHAT says.
ended_or() {
  [[ -e $E2E_DIR/status.$1 ]] || e2e_captured "$2"
}

# Drives the run numbered N to its end: from the title screen a search through the log for a
# name it does not hold, a key after the listing, 3 at the title screen. A run that ends on its
# way (out of memory) is left to end.
drive_run() {
  local n=$1
  e2e_until "$E2E_TIMEOUT" ended_or "$n" title_shows || return 1
  [[ -e $E2E_DIR/status.$n ]] && return 0
  e2e_keys 1
  e2e_until "$E2E_TIMEOUT" ended_or "$n" e2e_text_is_at 21 4 "$E2E_PROMPT" || return 1
  [[ -e $E2E_DIR/status.$n ]] && return 0
  e2e_type NOWHERE.ZIP
  e2e_keys Enter
  e2e_until "$E2E_TIMEOUT" ended_or "$n" listing_ended || return 1
  [[ -e $E2E_DIR/status.$n ]] && return 0
  e2e_keys Space
  e2e_until "$E2E_TIMEOUT" ended_or "$n" title_shows || return 1
  [[ -e $E2E_DIR/status.$n ]] && return 0
  e2e_keys 3
  e2e_until "$E2E_TIMEOUT" test -e "$E2E_DIR/status.$n"
}

# The full-screen program under each limit, its standard input redirected so that a failure
# ends it without a key wait.
check_screen_under_limits() {
  e2e_open_pane 80 25 || return 1
  place_log || return 1
  write_run_script || return 1
  local limits=() limit n=0
  for ((limit = LEAST - 64; limit <= LEAST + SPAN_KIB; limit += STEP_KIB)); do
    limits+=("-v $limit")
  done
  E2E_MODES_BEFORE=$(e2e_pane_modes)
  e2e_shell "sh run.sh $(printf "'%s' " "${limits[@]}")"
  local counts=""
  for limit in "${limits[@]}"; do
    ((++n))
    drive_run "$n" || { e2e_fail "ulimit $limit: the run did not end"; e2e_dump_screen; return 1; }
    local status error
    status=$(<"$E2E_DIR/status.$n")
    error=$(<"$E2E_DIR/err.$n")
    allowed_end "$status" "$error" 0 ||
      e2e_fail "ulimit $limit: status $status, standard error '$error'"
    e2e_until "$E2E_TIMEOUT" test -s "$E2E_DIR/stty.$n" || return 1
    e2e_expect_stty_kept "$E2E_DIR/stty.before" "$E2E_DIR/stty.$n" "ulimit $limit: stty -a differs"
    counts+=" $status"
  done
  e2e_expect_pane_modes_kept
  echo "     (statuses from ulimit -v $((LEAST - 64)) in steps of $STEP_KIB KiB:$counts)"
  ((E2E_CHECK_FAILED == 0))
}

e2e_make_log "$LOG" --records 40 || { echo "e2e $E2E_NAME: cannot make $LOG" >&2; exit 2; }

if e2e_sanitizer_build; then
  echo "     (a sanitizer build: the limits are not run)"
else
  e2e_check "six descriptors: the log cannot be opened, its reason on standard error, status 1" \
    check_descriptors_for_the_log
  if ! LEAST=$(least_limit); then
    e2e_check "the program runs under some address-space limit up to 64 MiB" false
  else
    echo "     (the program's own code runs from ulimit -v $LEAST)"
    e2e_check "--help, --version, --find under tight memory limits: the answer or the program's message" \
      check_command_line_under_limits
    e2e_check "the screen under tight memory limits: a search and the quit, or the program's message" \
      check_screen_under_limits
  fi
fi
e2e_finish
