#!/usr/bin/env bash
# tools/install-deps against stand-ins for dpkg-query, apt-get and sudo: with packages missing it
# says which it installs and nothing of apt's progress; when apt fails, its progress and its
# error are shown and the status is not 0; with nothing missing it runs nothing.
#
#   test_install_deps.sh INSTALL_DEPS
set -euo pipefail
install_deps=${1:?usage: test_install_deps.sh INSTALL_DEPS}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL $*"
  ((++failures))
}

# dpkg-query: every package installed when FAKE_INSTALLED is 1, none otherwise. apt-get: its
# progress on standard output, each call recorded in apt.calls; it fails, with an error on
# standard error, when FAKE_APT_FAILS is 1. sudo runs its command.
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
[[ ${FAKE_INSTALLED:-0} == 1 ]] && printf 'install ok installed'
exit 0
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_CALLS"
echo "Reading package lists..."
echo "Setting up some-package (1.0) ..."
if [[ ${FAKE_APT_FAILS:-0} == 1 && $1 == install ]]; then
  echo "E: Unable to locate package some-package" >&2
  exit 100
fi
FAKE
cat >"$work/bin/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE
chmod +x "$work/bin/"*

# Runs install-deps with the stand-ins and SETTINGS (NAME=VALUE...); its standard output, error
# and status into out, err and STATUS.
run() {
  : >"$work/apt.calls"
  STATUS=0
  env "$@" FAKE_CALLS="$work/apt.calls" PATH="$work/bin:$PATH" \
    bash "$install_deps" build >"$work/out" 2>"$work/err" || STATUS=$?
}

run FAKE_INSTALLED=0
[[ $STATUS == 0 ]] || fail "a good install: status $STATUS"
[[ $(<"$work/out") == "install-deps: installing "* && $(wc -l <"$work/out") == 1 ]] ||
  fail "a good install printed more than what it installs: $(<"$work/out")"
[[ ! -s $work/err ]] || fail "a good install wrote to standard error: $(<"$work/err")"
grep -q '^apt-get install' "$work/apt.calls" || fail "a good install did not run apt-get install"

run FAKE_INSTALLED=0 FAKE_APT_FAILS=1
[[ $STATUS != 0 ]] || fail "a failed install: status 0"
grep -q 'E: Unable to locate package' "$work/err" || fail "a failed install hid apt's error"
grep -q 'Setting up some-package' "$work/err" || fail "a failed install hid apt's progress"

run FAKE_INSTALLED=1
[[ $STATUS == 0 && ! -s $work/out && ! -s $work/err && ! -s $work/apt.calls ]] ||
  fail "with nothing missing it ran or printed something"

if ((failures)); then
  echo "install-deps: $failures failed"
  exit 1
fi
echo "install-deps: all passed"
