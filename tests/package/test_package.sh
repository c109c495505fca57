#!/usr/bin/env bash
# The Debian package as a packager gets it: cpack builds it from a release build, it holds the
# program, the compressed man page of this version, the bash completion, the copyright, the
# changelog of this version and the sample log as an example, and lintian, at every level it
# has, finds nothing to say; the build's install_manifest.txt stays as it was.
#
#   test_package.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=${1:?usage: test_package.sh BUILD_DIR WORK_DIR}
work=${2:?usage: test_package.sh BUILD_DIR WORK_DIR}
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")

failures=0
fail() {
  echo "FAIL $*"
  ((++failures))
}

for tool in cpack dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (tools/install-deps test)"; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
# The build's install_manifest.txt is a user's record of an install, which packaging leaves alone.
user_manifest() {
  cat "$build/install_manifest.txt" 2>/dev/null || echo none
}
manifest=$(user_manifest)
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
[[ $(user_manifest) == "$manifest" ]] || fail "cpack rewrote $build/install_manifest.txt"
packages=("$work"/*.deb)
if ((${#packages[@]} != 1)) || [[ ! -f ${packages[0]} ]]; then
  echo "no single .deb in $work"
  exit 1
fi
deb=${packages[0]}
echo "package: $deb"

tree=$work/tree
dpkg-deb -x "$deb" "$tree"
version=$(dpkg-deb -f "$deb" Version)
docs=$tree/usr/share/doc/quarrymark
[[ -x $tree/usr/bin/quarrymark ]] || fail "no /usr/bin/quarrymark"
gzip -dc "$tree/usr/share/man/man1/quarrymark.1.gz" 2>/dev/null | cmp -s - "$source/man/quarrymark.1" ||
  fail "/usr/share/man/man1/quarrymark.1.gz is not man/quarrymark.1 compressed"
grep -q "^\.TH QUARRYMARK 1 .* \"quarrymark $version\" " "$source/man/quarrymark.1" ||
  fail "the man page's header does not name version $version"
cmp -s "$tree/usr/share/bash-completion/completions/quarrymark" "$source/completion/quarrymark.bash" ||
  fail "/usr/share/bash-completion/completions/quarrymark is not completion/quarrymark.bash"
cmp -s "$docs/examples/CALLERS" "$source/sample/CALLERS" ||
  fail "/usr/share/doc/quarrymark/examples/CALLERS is not sample/CALLERS"
grep -q '^License: Expat$' "$docs/copyright" 2>/dev/null ||
  fail "/usr/share/doc/quarrymark/copyright names no Expat (MIT) licence"
first=$(gzip -dc "$docs/changelog.gz" 2>/dev/null | head -n 1)
[[ $first == "quarrymark ($version) unstable; urgency=medium" ]] ||
  fail "the changelog starts with '$first', not with version $version"

# Every tag lintian shows, experimental ones included, is printed; any but an experimental
# one fails the test.
status=0
lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic \
  "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" || status=$?
cat "$work/lintian.txt"
((status == 0)) || fail "lintian: status $status$(grep -v 'root privileges' "$work/lintian.err")"

echo "package test: $failures failed"
((failures == 0))
