#include "app/NamedLog.h"

#include <cerrno>

#include "app/CallersFile.h"

namespace qm {

NamedLog NamedLog::open(FileSystem& fileSystem, std::string_view given, Pipes pipes) {
  NamedLog log(fileSystem);
  log.path_ = std::string(given);
  int error = 0;
  log.handle_ = log.openReadable(log.path_, pipes, error);
  if (log.isOpen()) return log;
  if (error != 0 || log.pipe_) {
    log.failWith(log.path_, error, pipes);
    return log;
  }
  // Open but neither: a directory is taken to hold the log.
  std::string inside = log.path_;
  if (!inside.ends_with('/')) inside += '/';
  inside += kCallersFileName;
  log.handle_ = log.openReadable(inside, pipes, error);
  if (log.isOpen()) {
    log.path_ = std::move(inside);
  } else if (error == ENOTDIR) {
    log.failWith(log.path_, 0, pipes);  // a device or a socket
  } else {
    log.path_ = std::move(inside);
    log.failWith(log.path_, error, pipes);
  }
  return log;
}

std::string NamedLog::screenPath(FileSystem& fileSystem, std::string_view given,
                                 std::string& failure) {
  if (given != kStandardInputArgument) return std::string(given);
  FileKind kind = FileKind::other;
  int error = 0;
  if (!fileSystem.kindOf(fileSystem.standardInput(), kind, error)) {
    failure = fileReason(std::string(given), error);
    return {};
  }
  if (kind == FileKind::regular) return "/dev/stdin";
  failure = std::string(given) + ": standard input is " +
            (kind == FileKind::pipe ? "a pipe" : "not a regular file") +
            "; the screens need a file";
  return {};
}

NamedLog NamedLog::standardInput(FileSystem& fileSystem) {
  NamedLog log(fileSystem);
  log.handle_ = fileSystem.standardInput();
  log.standardInput_ = true;
  log.stream_ = true;
  log.path_ = std::string(kStandardInputName);
  return log;
}

NamedLog::NamedLog(NamedLog&& other) noexcept
    : fileSystem_(other.fileSystem_),
      handle_(other.handle_),
      standardInput_(other.standardInput_),
      stream_(other.stream_),
      pipe_(other.pipe_),
      path_(std::move(other.path_)),
      failure_(std::move(other.failure_)) {
  other.handle_ = -1;
}

NamedLog::~NamedLog() {
  if (handle_ >= 0 && !standardInput_) fileSystem_.close(handle_);
}

int NamedLog::openReadable(const std::string& path, Pipes pipes, int& error) {
  error = 0;
  pipe_ = false;
  const int handle = fileSystem_.openExisting(path, FileSystem::Access::readOnly, error);
  if (handle < 0) return -1;
  FileKind kind = FileKind::other;
  if (fileSystem_.kindOf(handle, kind, error)) {
    if (kind == FileKind::regular) return handle;
    pipe_ = kind == FileKind::pipe;
    if (pipe_ && pipes == Pipes::readAsStream && fileSystem_.streamFrom(handle, error)) {
      stream_ = true;
      return handle;
    }
  }
  fileSystem_.close(handle);
  return -1;
}

void NamedLog::failWith(const std::string& path, int error, Pipes pipes) {
  if (pipe_ && error == 0 && pipes == Pipes::refusedToFollow) {
    failure_ = path + ": a pipe is read once; --follow follows a file";
  } else {
    failure_ = fileReason(path, error);
  }
}

}  // namespace qm
