#!/usr/bin/env bash
# The layering of the program's sources, checked on their #include lines:
#   - src/console/, the pure screen model, includes nothing from src/app/, src/codec/ or
#     src/host/ and no curses header;
#   - src/codec/, the terminal's encodings, includes nothing from src/app/ or src/host/ and no
#     curses header;
#   - src/app/, the application, includes nothing from src/codec/ or src/host/: it reaches
#     the terminal through the console and the disk through its FileSystem;
#   - only src/host/, the host adapter, includes curses headers.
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
curses_header='(n?cursesw?/[^">]*|n?curses\.h|term\.h|termcap\.h|unctrl\.h|panel\.h|menu\.h|form\.h|eti\.h)[>"]'

broken=0
# breaks RULE PATTERN FIND_ARGUMENTS...: prints "RULE: FILE:LINE:TEXT" for each include that
# matches PATTERN in the sources find selects.
breaks() {
  local rule=$1 pattern=$2 hit
  shift 2
  while IFS= read -r hit; do
    printf '%s: %s\n' "$rule" "$hit"
    broken=1
  done < <(find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) -exec grep -nHE -- "$pattern" {} +)
}

breaks "the console includes a layer above it" "$include(app|codec|host)/" "$src/console"
breaks "the codec includes the application or the host" "$include(app|host)/" "$src/codec"
breaks "the application includes the codec or the host" "$include(codec|host)/" "$src/app"
breaks "a curses header outside src/host" "$include$curses_header" "$src" -not -path "$src/host/*"
exit "$broken"
