#!/usr/bin/env bash
# The installation as a user gets it: `cmake --install` into a fresh prefix puts the program in
# bin/, the compressed man page in share/man/man1/, the bash completion in
# share/bash-completion/completions/ and the documents and the sample log in share/doc/quarrymark/;
# the page renders without a warning, the completion completes, and the installed program runs;
# the build's own install_manifest.txt, a user's record of an install, stays as it was.
# Arguments: the quarrymark binary (BUILD/quarrymark), a work directory.

# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_init "$@"

BUILD_DIR=$(dirname "$E2E_BIN")
PREFIX=$E2E_WORK/prefix
INSTALLED_BIN=$PREFIX/bin/quarrymark
INSTALLED_PAGE=$PREFIX/share/man/man1/quarrymark.1.gz
INSTALLED_COMPLETION=$PREFIX/share/bash-completion/completions/quarrymark
INSTALLED_DOCS=$PREFIX/share/doc/quarrymark

source_dir() {
  sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$BUILD_DIR/CMakeCache.txt"
}

# The build's own install manifest, a user's record of what `cmake --install` put in place: its
# text, or "none".
user_manifest() {
  cat "$BUILD_DIR/install_manifest.txt" 2>/dev/null || echo none
}

# The test installs the one component every install rule is in, by name: its record goes to
# install_manifest_Unspecified.txt, and the user's install_manifest.txt is left as it was.
check_install_layout() {
  local log=$E2E_WORK/install.log manifest
  manifest=$(user_manifest)
  if ! cmake --install "$BUILD_DIR" --prefix "$PREFIX" --component Unspecified >"$log" 2>&1; then
    e2e_fail "cmake --install $BUILD_DIR failed: $(cat "$log")"
    return 1
  fi
  [[ $(user_manifest) == "$manifest" ]] ||
    e2e_fail "the install rewrote $BUILD_DIR/install_manifest.txt, the user's record of an install"
  [[ -x $INSTALLED_BIN ]] || e2e_fail "no executable $INSTALLED_BIN"
  cmp -s "$E2E_BIN" "$INSTALLED_BIN" || e2e_fail "$INSTALLED_BIN is not the program just built"
  [[ -f $INSTALLED_PAGE ]] || { e2e_fail "no man page $INSTALLED_PAGE"; return 1; }
  local source
  source=$(source_dir)
  [[ -n $source ]] || { e2e_fail "no source directory in $BUILD_DIR/CMakeCache.txt"; return 1; }
  gzip -dc "$INSTALLED_PAGE" | cmp -s "$source/man/quarrymark.1" - ||
    e2e_fail "$INSTALLED_PAGE is not $source/man/quarrymark.1 compressed"
  cmp -s "$source/sample/CALLERS" "$INSTALLED_DOCS/examples/CALLERS" ||
    e2e_fail "$INSTALLED_DOCS/examples/CALLERS is not the sample log"
  local file
  for file in README.md copyright changelog.gz; do
    [[ -s $INSTALLED_DOCS/$file ]] || e2e_fail "no $INSTALLED_DOCS/$file"
  done
}

# Fails unless COMMAND... writes nothing to standard error and succeeds; its output goes to OUT.
expect_quiet() {
  local out=$1 errors
  shift
  errors=$("$@" 2>&1 >"$out") || { e2e_fail "$* failed: $errors"; return 1; }
  [[ -z $errors ]] || e2e_fail "$* warns: $errors"
}

check_man_page_renders() {
  [[ -f $INSTALLED_PAGE ]] || { e2e_fail "no man page $INSTALLED_PAGE"; return 1; }
  local page=$E2E_WORK/quarrymark.1 text=$E2E_WORK/page.txt section
  gzip -dc "$INSTALLED_PAGE" >"$page" || { e2e_fail "$INSTALLED_PAGE does not decompress"; return 1; }
  expect_quiet "$text" groff -ww -man -Tutf8 "$page" || return 1
  if command -v man >/dev/null; then
    MANWIDTH=80 expect_quiet "$E2E_WORK/man.txt" man --warnings=w -l "$INSTALLED_PAGE"
  fi
  if command -v mandoc >/dev/null; then
    expect_quiet /dev/null mandoc -T lint -W warning "$page"
  fi
  for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' TERMINAL ENVIRONMENT FILES; do
    grep -q "^$section\$" <(sed 's/.\x08//g' "$text") || e2e_fail "the page has no $section"
  done
}

# The completion as bash runs it for each word: WORDS... with the last one being completed.
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _quarrymark
    printf "%s\n" "${COMPREPLY[@]}"' completion "$INSTALLED_COMPLETION" "$@"
}

check_completion() {
  [[ -f $INSTALLED_COMPLETION ]] || { e2e_fail "no completion $INSTALLED_COMPLETION"; return 1; }
  local got
  got=$(complete_words quarrymark --)
  [[ $got == $'--find\n--caller\n--since\n--until\n--session\n--count\n--json\n--follow\n--ignore-case\n--view\n--help\n--version' ]] ||
    e2e_fail "options offered for --: $got"
  got=$(complete_words quarrymark --i)
  [[ $got == --ignore-case ]] || e2e_fail "--i completes to: $got"
  got=$(complete_words quarrymark --s)
  [[ $got == $'--since\n--session' ]] || e2e_fail "--s completes to: $got"
  local option
  for option in --find -f --caller -u --since -S --until -U; do
    got=$(complete_words quarrymark "$option" '')
    [[ -z $got ]] || e2e_fail "words offered for the argument of $option: $got"
  done
  mkdir -p "$E2E_WORK/logs.d"
  got=$(cd "$E2E_WORK" && complete_words quarrymark -i logs)
  [[ $got == logs.d ]] || e2e_fail "LOG 'logs' completes to: $got"
}

check_installed_program_runs() {
  [[ -x $INSTALLED_BIN ]] || { e2e_fail "no executable $INSTALLED_BIN"; return 1; }
  E2E_BIN=$INSTALLED_BIN
  e2e_open_pane 80 25 || return 1
  e2e_start_program || return 1
  e2e_quit q
}

e2e_check "cmake --install puts the program, man page, documents and sample in the prefix" \
  check_install_layout
e2e_check "the installed man page renders without warnings" check_man_page_renders
e2e_check "the bash completion offers the options and files for LOG, nothing for texts or dates" \
  check_completion
e2e_check "the installed program shows its title screen and quits with status 0" \
  check_installed_program_runs
e2e_finish
