#pragma once

#include <string>
#include <string_view>

#include "app/FileErrors.h"
#include "app/FileSystem.h"

namespace qm {

// A callers log named on the command line, open for reading: the file named, or `CALLERS` in
// the directory named. It is never created: a log that is missing, or that is neither a regular
// file nor a pipe to be read, is a failure, reported as "PATH: REASON" with the path that failed
// and the system's reason. Closed by the destructor.
class NamedLog {
public:
  // What a pipe named as the log (a FIFO, or `<(cmd)` as /dev/fd/N) is: refused as no regular
  // file (the screens read at any offset), read as a stream from where it stands once a writer
  // has opened it, as standard input is, or refused as a log that cannot be followed.
  enum class Pipes { refused, readAsStream, refusedToFollow };

  static NamedLog open(FileSystem& fileSystem, std::string_view given,
                       Pipes pipes = Pipes::refused);
  // The process's standard input, named as grep names it; it stays open.
  static NamedLog standardInput(FileSystem& fileSystem);
  static constexpr std::string_view kStandardInputName = "(standard input)";
  // The LOG that means standard input, everywhere; a file of that name is reached as ./-.
  static constexpr std::string_view kStandardInputArgument = "-";
  // The path the screens open `given` by, as they read a log at any offset and open it again in
  // each mode: as given, but for `-`, standard input where it is a regular file, opened again
  // through /dev/stdin. Empty, with `failure` ("-: REASON"), where standard input is no file.
  static std::string screenPath(FileSystem& fileSystem, std::string_view given,
                                std::string& failure);

  NamedLog(NamedLog&& other) noexcept;
  NamedLog& operator=(NamedLog&&) = delete;
  NamedLog(const NamedLog&) = delete;
  NamedLog& operator=(const NamedLog&) = delete;
  ~NamedLog();

  bool isOpen() const { return handle_ >= 0; }
  // Standard input, never closed here.
  bool isStandardInput() const { return standardInput_; }
  // Standard input or a pipe: read once from where it stands, at no offset.
  bool isStream() const { return stream_; }
  int handle() const { return handle_; }
  // The file that was opened or failed: as given, or the directory given joined with CALLERS.
  const std::string& path() const { return path_; }
  // When not open: "PATH: REASON".
  const std::string& failure() const { return failure_; }
  // "PATH: REASON" for a call on the open log that failed with `error` (an errno value).
  std::string failureOf(int error) const { return fileReason(path_, error); }

private:
  explicit NamedLog(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

  // The handle of `path` opened for reading if it is a regular file, or a pipe that `pipes` lets
  // be read; -1 with `error` set (0 when it opened but is neither).
  int openReadable(const std::string& path, Pipes pipes, int& error);
  void failWith(const std::string& path, int error, Pipes pipes);

  FileSystem& fileSystem_;
  int handle_ = -1;
  bool standardInput_ = false;
  bool stream_ = false;
  bool pipe_ = false;  // the path opened last is a pipe
  std::string path_;
  std::string failure_;
};

}  // namespace qm
