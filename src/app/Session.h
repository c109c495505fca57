#pragma once

#include "app/FileSystem.h"
#include "console/Console.h"

namespace qm {

// What one run of the program works with: the console the operator sees, the file system the
// log lives on, and whether standard input or output is redirected (then no one is there to
// answer the key wait at the end).
struct Session {
  Console& console;
  FileSystem& fileSystem;
  bool redirected = false;
};

}  // namespace qm
