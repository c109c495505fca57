#pragma once

#include <string_view>

#include "app/CallersFile.h"
#include "app/FileSystem.h"

namespace qm {

// The callers log as a mode has it open: opened by the constructor, closed by the destructor,
// so that every way out of the mode (its return, a failure, a break, a lost terminal) closes it.
class OpenLog {
public:
  // Fails with a ProgramFailure when the log cannot be opened (see CallersFile::open).
  OpenLog(FileSystem& fileSystem, const LogPlace& place);

  RecordNumber recordCount() const { return file_.recordCount(); }
  void fetch(RecordNumber number) { file_.fetch(number); }
  std::string_view recordText() const { return file_.recordText(); }
  RecordBlock blockEndingAt(RecordNumber number) { return file_.blockEndingAt(number); }

  // The host may rotate or rewrite the log while the program waits for a key: a mode calls this
  // after each key wait that it reads the log after, so that the records fetched next are read
  // from the file as it is then, not from the block read before the wait.
  void readAfresh() { file_.forgetBuffer(); }

private:
  CallersFile file_;
};

}  // namespace qm
