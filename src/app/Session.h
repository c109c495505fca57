#pragma once

#include "app/CallersFile.h"
#include "app/FileSystem.h"
#include "app/RecordMatcher.h"
#include "console/Console.h"

namespace qm {

// What one run of the program works with: the console the operator sees, the file system the
// log lives on, whether standard input or output is redirected (then no one is there to answer
// the key wait at the end), and what the command line said: where the log is, and whether the
// search ignores the case of the letters.
struct Session {
  Console& console;
  FileSystem& fileSystem;
  bool redirected = false;
  LogPlace log{};
  RecordMatcher::Case searchCase = RecordMatcher::Case::exact;
};

}  // namespace qm
