#include "app/ViewedLog.h"

#include <algorithm>
#include <utility>

namespace qm {

ViewedLog::ViewedLog(FileSystem& fileSystem, NamedLog log)
    : fileSystem_(fileSystem), log_(std::move(log)), reader_(fileSystem) {}

bool ViewedLog::refresh(int& error) {
  std::uint64_t bytes = 0;
  error = 0;
  if (!fileSystem_.length(log_->handle(), bytes, error)) return false;
  length_ = std::min(bytes, kLongestFile);
  return true;
}

bool ViewedLog::reopenIfReplaced() {
  FileIdentity open;
  FileIdentity named;
  int error = 0;
  if (!fileSystem_.identify(log_->handle(), open, error) ||
      !fileSystem_.identifyPath(log_->path(), named, error) || open == named) {
    return false;
  }
  NamedLog now = NamedLog::open(fileSystem_, log_->path());
  if (!now.isOpen()) return false;
  log_.emplace(std::move(now));
  return true;
}

RecordBlock ViewedLog::read(RecordNumber first, RecordNumber last) {
  return reader_.read(log_->handle(), first, last, length_);
}

}  // namespace qm
