#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/FileSystem.h"
#include "app/LogRecord.h"
#include "app/NamedLog.h"
#include "app/RecordReader.h"

namespace qm {

// The log as the viewer reads it: a named log open for reading only (never created, never
// written), its length taken afresh whenever the view moves, so that a log the host appends to,
// truncates or rewrites is shown as it is, and its records read through one RecordReader up to
// that length. Nothing here throws: reads and the length report the errno of a failure.
class ViewedLog {
public:
  ViewedLog(FileSystem& fileSystem, NamedLog log);

  const std::string& path() const { return log_->path(); }
  bool hasBuffer() const { return reader_.hasBuffer(); }

  // Takes the log's length again; false, with `error` set and the last length kept, when the
  // host cannot tell it.
  bool refresh(int& error);
  // Opens the file the log's path names now when it is another than the one open (the log
  // moved away and a new one begun under its name, a restore): true when it did. A path that
  // names no file, or one that cannot be opened, leaves the open one.
  bool reopenIfReplaced();
  std::uint64_t length() const { return length_; }
  // The records of the length taken last, a partial last one counted.
  RecordNumber count() const { return recordsIn(length_); }

  // Records `first` to `last` (at most a block of them) as the log holds them now, up to the
  // length taken last; the bytes last until the next read.
  RecordBlock read(RecordNumber first, RecordNumber last);

  // "PATH: REASON" for a failure with `error` (an errno value).
  std::string failureOf(int error) const { return log_->failureOf(error); }

private:
  FileSystem& fileSystem_;
  std::optional<NamedLog> log_;  // always there; optional to be put anew on a reopen
  RecordReader reader_;
  std::uint64_t length_ = 0;
};

}  // namespace qm
