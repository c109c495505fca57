#!/usr/bin/env bash
# The layering of the program's sources, checked on their #include lines:
#   - src/console/, the pure screen model, includes nothing from src/app/, src/codec/ or
#     src/host/ and no curses header;
#   - src/codec/, the terminal's encodings, includes nothing from src/app/ or src/host/ and no
#     curses header;
#   - src/app/, the application, includes nothing from src/host/: it reaches the terminal
#     through the console and the disk through its FileSystem, and may use the pure encodings of
#     src/codec/ (code page 437, UTF-8);
#   - src/host/, the host adapter, includes of src/app/ only the seams it implements
#     (FileSystem.h, TextSink.h, LogWatch.h);
#   - only src/host/ includes curses headers;
#   - only src/host/ includes the system's own headers (POSIX, the locale, signals): the
#     console, the codec and the application know the host only through their seams.
# src/main.cpp wires them together and may include any of them.
#
#   check_layers.sh SRC_DIR
#
# Prints each include that breaks a rule and exits with status 1 if there is one.
set -euo pipefail
src=${1:?usage: check_layers.sh SRC_DIR}
src=${src%/}
for layer in console codec host; do
  [[ -d $src/$layer ]] || { echo "check_layers.sh: no $src/$layer" >&2; exit 2; }
done

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](\.\./)*'
host_header='(unistd|fcntl|poll|termios|langinfo|locale|signal|dirent|pthread|dlfcn|sched|spawn)\.h[>"]|sys/[^">]*[>"]|c?locale>|csignal>'
curses_header='(n?cursesw?/[^">]*|n?curses\.h|term\.h|termcap\.h|unctrl\.h|panel\.h|menu\.h|form\.h|eti\.h)[>"]'

broken=0
# breaks RULE PATTERN FIND_ARGUMENTS...: prints "RULE: FILE:LINE:TEXT" for each include that
# matches PATTERN, and not $allowed when that is set, in the sources find selects.
breaks() {
  local rule=$1 pattern=$2 hit
  shift 2
  while IFS= read -r hit; do
    [[ -n ${allowed:-} && ${hit#*:*:} =~ $allowed ]] && continue
    printf '%s: %s\n' "$rule" "$hit"
    broken=1
  done < <(find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) -exec grep -nHE -- "$pattern" {} +)
}

breaks "the console includes a layer above it" "$include(app|codec|host)/" "$src/console"
breaks "the codec includes the application or the host" "$include(app|host)/" "$src/codec"
breaks "the application includes the host" "$include(host)/" "$src/app"
allowed="${include}app/(FileSystem|TextSink|LogWatch)\.h\"" \
  breaks "the host includes the application beyond its seams" "${include}app/" "$src/host"
breaks "a curses header outside src/host" "$include$curses_header" "$src" -not -path "$src/host/*"
breaks "a header of the host's system outside src/host" "$include($host_header)" "$src" \
  \( -path "$src/console/*" -o -path "$src/codec/*" -o -path "$src/app/*" \)
exit "$broken"
