#!/usr/bin/env bash
# check_layers.sh on small source trees, one include each: which ones it refuses.
set -euo pipefail
checker=$(dirname "${BASH_SOURCE[0]}")/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each case: the file, the line written into it, and whether the checker accepts the tree.
cases=(
  'console/Screen.h|#include "console/Cell.h"|accepted'
  'console/Screen.h|#include <vector>|accepted'
  'codec/KeyDecoder.cpp|#include "console/KeyValue.h"|accepted'
  'host/TerminfoTerminal.cpp|#include <curses.h>|accepted'
  'host/GlyphTable.cpp|#include <term.h>|accepted'
  'host/TerminfoTerminal.cpp|#include "codec/Cp437.h"|accepted'
  'app/Program.cpp|#include "console/Console.h"|accepted'
  'app/MatchReport.cpp|#include "codec/Cp437.h"|accepted'
  'app/MatchReport.cpp|  #  include "../codec/Utf8.h"|accepted'
  'host/PosixFileSystem.h|#include "app/FileSystem.h"|accepted'
  'host/StandardOutput.h|#include "app/TextSink.h"|accepted'
  'host/InotifyLogWatch.h|#include "app/LogWatch.h"|accepted'
  'host/TerminfoTerminal.cpp|#include "app/Program.h"|refused'
  'host/PosixFileSystem.cpp|#include "app/CallersFile.h"|refused'
  'main.cpp|#include "host/TerminfoTerminal.h"|accepted'
  'main.cpp|#include "codec/Cp437.h"|accepted'
  'app/Program.cpp|// Drawn through curses.h by the host|accepted'
  'console/Console.cpp|#include "app/Program.h"|refused'
  'console/Console.h|#include "host/TerminfoTerminal.h"|refused'
  'console/Console.h|#include "codec/KeyDecoder.h"|refused'
  'console/Printer.cpp|  #  include "../codec/Cp437.h"|refused'
  'console/Screen.cpp|#include <curses.h>|refused'
  'codec/KeyDecoder.cpp|#include "host/TtyInput.h"|refused'
  'codec/Cp437.cpp|#include "app/RecordMatcher.h"|refused'
  'codec/TerminfoString.cpp|#include <term.h>|refused'
  'app/Program.cpp|#include "host/PosixFileSystem.h"|refused'
  'app/MainMenu.cpp|  #  include "../host/TerminfoTerminal.h"|refused'
  'app/SearchMode.cpp|#include <ncursesw/curses.h>|refused'
  'app/BrowseMode.h|#include <ncurses.h>|refused'
  'main.cpp|#include <term.h>|refused'
  'host/LocaleEncoding.cpp|#include <langinfo.h>|accepted'
  'host/TtyInput.cpp|#include <sys/ioctl.h>|accepted'
  'main.cpp|#include <unistd.h>|accepted'
  'main.cpp|#include <clocale>|accepted'
  'codec/OutsideText.cpp|#include <langinfo.h>|refused'
  'console/Console.cpp|#include <csignal>|refused'
  'codec/Cp437.cpp|#include <clocale>|refused'
  'app/Program.cpp|#include <unistd.h>|refused'
  'app/CallersFile.cpp|  #  include <sys/stat.h>|refused'
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file line want <<<"$entry"
  tree=$work/tree
  rm -rf "$tree"
  mkdir -p "$tree/console" "$tree/codec" "$tree/host" "$(dirname "$tree/$file")"
  printf '%s\n' "$line" >"$tree/$file"
  got=accepted
  output=$(bash "$checker" "$tree" 2>&1) || got=refused
  if [[ $got != "$want" ]]; then
    echo "FAIL $file with '$line': $got, want $want. $output"
    ((++failures))
  elif [[ $got == refused && $output != *"$file:1:"* ]]; then
    echo "FAIL $file with '$line': refused without naming $file:1: $output"
    ((++failures))
  fi
done
echo "check_layers.sh: $failures of ${#cases[@]} cases failed"
((failures == 0))
