#!/usr/bin/env bash
# The layering of the program's sources, checked on their #include lines:
#   - src/console/, the pure screen model, includes nothing from src/app/ or src/terminal/ and
#     no curses header;
#   - only src/terminal/, the terminal backend, includes curses headers.
#
#   check_layers.sh SRC_DIR
#
# Prints each include that breaks a rule and exits with status 1 if there is one.
set -euo pipefail
src=${1:?usage: check_layers.sh SRC_DIR}
src=${src%/}
[[ -d $src/console ]] || { echo "check_layers.sh: no $src/console" >&2; exit 2; }

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
upper_layer='(\.\./)*(app|terminal)/'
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

breaks "the console includes a layer above it" "$include$upper_layer" "$src/console"
breaks "a curses header outside src/terminal" "$include$curses_header" "$src" \
  -not -path "$src/terminal/*"
exit "$broken"
