#pragma once

#include <string>

#include "app/CallersFile.h"
#include "console/KeyValue.h"

namespace qm {

// The one program state the menu, the search and the browser share.
struct ProgramState {
  explicit ProgramState(FileSystem& fileSystem) : callers(fileSystem) {}

  // Back to the state of a fresh start: numbers 0, strings empty, the file closed.
  void reset() {
    key.clear();
    searchText.clear();
    currentRecord = 0;
    callers.close();
  }

  KeyValue key;
  std::string searchText;
  RecordNumber currentRecord = 0;
  CallersFile callers;
};

}  // namespace qm
