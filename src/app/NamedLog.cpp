#include "app/NamedLog.h"

#include <cerrno>

#include "app/CallersFile.h"

namespace qm {

NamedLog NamedLog::open(FileSystem& fileSystem, std::string_view given) {
  NamedLog log(fileSystem);
  log.path_ = std::string(given);
  int error = 0;
  log.handle_ = log.openRegular(log.path_, error);
  if (log.isOpen()) return log;
  if (error != 0) {
    log.failWith(log.path_, error);
    return log;
  }
  // Open but not a regular file: a directory is taken to hold the log.
  std::string inside = log.path_;
  if (!inside.ends_with('/')) inside += '/';
  inside += kCallersFileName;
  log.handle_ = log.openRegular(inside, error);
  if (log.isOpen()) {
    log.path_ = std::move(inside);
  } else if (error == ENOTDIR) {
    log.failWith(log.path_, 0);  // a FIFO, a device or a socket
  } else {
    log.path_ = std::move(inside);
    log.failWith(log.path_, error);
  }
  return log;
}

NamedLog NamedLog::standardInput(FileSystem& fileSystem) {
  NamedLog log(fileSystem);
  log.handle_ = fileSystem.standardInput();
  log.standardInput_ = true;
  log.path_ = std::string(kStandardInputName);
  return log;
}

NamedLog::NamedLog(NamedLog&& other) noexcept
    : fileSystem_(other.fileSystem_),
      handle_(other.handle_),
      standardInput_(other.standardInput_),
      path_(std::move(other.path_)),
      failure_(std::move(other.failure_)) {
  other.handle_ = -1;
}

NamedLog::~NamedLog() {
  if (handle_ >= 0 && !standardInput_) fileSystem_.close(handle_);
}

int NamedLog::openRegular(const std::string& path, int& error) {
  error = 0;
  const int handle = fileSystem_.openExisting(path, FileSystem::Access::readOnly, error);
  if (handle < 0) return -1;
  bool regular = false;
  if (fileSystem_.regularFile(handle, regular, error) && regular) return handle;
  fileSystem_.close(handle);
  return -1;
}

void NamedLog::failWith(const std::string& path, int error) {
  failure_ = fileReason(path, error);
}

}  // namespace qm
