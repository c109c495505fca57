# shellcheck shell=bash
# Helpers for end-to-end tests of the real program in tmux. A test script sources this file, then
#
#   e2e_init "$@"                      # arguments: the quarrymark binary, a work directory
#   e2e_check "what it shows" check_function [ARGUMENT...]
#   ...
#   e2e_finish                         # prints "e2e NAME: P passed, F failed", exits 0 or 1
#
# Each script gets a private tmux server, killed on every way out. Each check opens its own pane
# (e2e_open_pane) running an interactive bash in a fresh directory holding ./quarrymark, types
# into it and waits for what the screen or the program's process shows, never for a time. A check
# function returns non-zero on failure, after saying why with e2e_fail.
#
# The helpers, by job:
#   lib/tmux.sh     the server and the pane, typing, the pane's text, waiting, the raw output, the
#                   launcher the pane starts the program through, the program's process and its
#                   waits for a key
#   lib/screens.sh  screens with their colours: grabs, expected screens built by a test or kept
#                   in screens/*.screen, waiting for one
#   lib/program.sh  the program's own steps: start it, the title screen, the search prompt, the
#                   browser, a log to give it, its last key, quitting
#
# shellcheck disable=SC2034  # E2E_* results are read by the test scripts

export LC_ALL=C.UTF-8
unset TMUX TMUX_PANE

E2E_LIB=$(dirname "${BASH_SOURCE[0]}")/lib
# shellcheck source=lib/tmux.sh
source "$E2E_LIB/tmux.sh"
# shellcheck source=lib/screens.sh
source "$E2E_LIB/screens.sh"
# shellcheck source=lib/program.sh
source "$E2E_LIB/program.sh"

E2E_BUDGET=${E2E_BUDGET:-280}  # seconds for the whole script, below the test runner's limit

E2E_PASSED=0
E2E_FAILED=0
E2E_CHECK_FAILED=0

# Checks the arguments, empties the work directory, finds the screen reader and arranges for the
# tmux server to go on every way out.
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
  # The process of a file its user cannot read may not be traced, and the waits need that.
  if [[ ! -r $E2E_BIN ]]; then
    echo "e2e $E2E_NAME: $E2E_BIN is not readable: the tests could not see it wait for a key" >&2
    exit 2
  fi
  E2E_WORK=$(realpath -m "$2")
  if [[ $E2E_WORK == / || $E2E_WORK == "$HOME" ]]; then
    echo "e2e $E2E_NAME: refusing $E2E_WORK as the work directory (it is emptied)" >&2
    exit 2
  fi
  # The build puts the screen reader beside the program's tests; ctest names it.
  E2E_SCREEN_READER=${E2E_SCREEN_READER:-$(dirname "$E2E_BIN")/tests/e2e/tools/e2e_screen}
  if [[ ! -x $E2E_SCREEN_READER ]]; then
    echo "e2e $E2E_NAME: no screen reader at $E2E_SCREEN_READER (set E2E_SCREEN_READER)" >&2
    exit 2
  fi
  # The launcher every pane starts the program through (tools/e2e_launch.cpp), likewise.
  E2E_LAUNCHER=${E2E_LAUNCHER:-$(dirname "$E2E_BIN")/tests/e2e/tools/e2e_launch}
  if [[ ! -x $E2E_LAUNCHER ]]; then
    echo "e2e $E2E_NAME: no launcher at $E2E_LAUNCHER (set E2E_LAUNCHER)" >&2
    exit 2
  fi
  MAKE_CALLERS=$(dirname "$E2E_BIN")/tools/make_callers
  rm -rf "$E2E_WORK"
  mkdir -p "$E2E_WORK"
  E2E_DIR=$E2E_WORK
  E2E_SOCKET="qm-$E2E_NAME-$$-$RANDOM"
  E2E_END_MS=$(($(e2e_now_ms) + E2E_BUDGET * 1000))
  trap e2e_cleanup EXIT
  trap 'exit 130' INT TERM HUP
  e2e_start_watchdog
  if ! e2e_place_launcher "$E2E_WORK/launch" quarrymark; then
    echo "e2e $E2E_NAME: cannot place the launcher in $E2E_WORK/launch" >&2
    exit 2
  fi
  if ! e2e_check_trace_right; then
    echo "e2e $E2E_NAME: $E2E_TRACE_PROBLEM" >&2
    exit 2
  fi
}

e2e_cleanup() {
  e2e_kill_server
  [[ -n ${E2E_WATCHDOG-} ]] && kill "$E2E_WATCHDOG" 2>/dev/null
  return 0
}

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
