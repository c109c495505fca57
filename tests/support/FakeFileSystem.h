#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/FileSystem.h"

namespace qm::test {

// Files in memory behind the file-system seam, named as the program names them (relative to
// the current directory): the current directory of the application's tests, and the host of the
// callers file's own. A test may change a file at any time (the host rewriting the log), put
// another file under its name (a purge), make any call fail with an errno value, and count every
// call and every handle left open. Handles and reads behave as POSIX ones do: a handle reads the
// file it opened whatever its name names later, a write-only handle cannot be read, and a read
// that would reach past the largest file offset is refused.
//
// A watch on a log plays a script: each wait for a change runs the test's next step (which
// changes the files as the host would), and fails with ECANCELED when the script is over.
class FakeFileSystem : public FileSystem {
public:
  enum class Call { openExisting, createEmpty, kindOf, streamFrom, length, readAt, readNext };

  // A sparse file: `hole` NUL bytes, then `bytes`. A file whose length reads 0 whatever it
  // holds is one of the system's generated files (those under /proc). A pipe's length reads 0,
  // and it is read once from its start.
  struct File {
    std::string bytes;
    FileKind kind = FileKind::regular;
    std::uint64_t hole = 0;
    bool lengthReadsZero = false;
  };

  static std::string callersPath() { return "CALLERS"; }
  // The callers log, created when missing.
  File& callers() { return file(callersPath()); }
  // Any file, created when missing.
  File& file(const std::string& path);
  bool exists(const std::string& path) const { return files_.contains(path); }
  void removeCallers() { files_.erase(callersPath()); }
  // A new, empty file under `path`, in place of the one it named; handles open on that one
  // keep it.
  File& replace(const std::string& path);
  // What standard input holds (a pipe unless the test makes it a file: its length reads 0),
  // read from its start.
  File& standardInputFile() { return standardInput_->file; }

  // The steps a watch's waits run, in turn: each changes the files and returns true, or returns
  // false when there is no step left (the wait then fails with ECANCELED).
  void onEachWatchWait(std::function<bool()> step) { watchStep_ = std::move(step); }
  // A change a watch's takeChanges reports, made by the test outside a wait.
  void noteChange() { ++changes_; }
  int watchesMade() const { return watchesMade_; }

  // Every later `call` fails with `error`; for openExisting, with every kind of access.
  void fail(Call call, int error) { failures_[call] = error; }
  // Every later openExisting with `access` fails with `error`.
  void failOpen(Access access, int error) { openFailures_[access] = error; }
  // Reads that touch bytes [first, last) fail with EIO, as a bad sector would.
  void badBytes(std::uint64_t first, std::uint64_t last) { badBytes_ = {first, last}; }
  void failAllocation() { allocationFails_ = true; }
  // Called before every readAt, with the number of readAt calls before it: the host changing the
  // log in the middle of a reading.
  void beforeEachRead(std::function<void(int readsBefore)> hook) { beforeRead_ = std::move(hook); }

  int calls(Call call) const;
  const std::vector<Access>& openAttempts() const { return openAttempts_; }
  // The paths given to openExisting and createEmpty, in order.
  const std::vector<std::string>& pathsOpened() const { return pathsOpened_; }
  std::size_t openHandles() const { return handles_.size(); }
  int closes() const { return closes_; }
  std::size_t largestAllocation() const { return largestAllocation_; }
  std::uint64_t bytesRead() const { return bytesRead_; }

  int openExisting(const std::string& path, Access access, int& error) override;
  int createEmpty(const std::string& path, int& error) override;
  bool kindOf(int handle, FileKind& kind, int& error) override;
  bool streamFrom(int handle, int& error) override;
  bool length(int handle, std::uint64_t& bytes, int& error) override;
  std::int64_t readAt(int handle, std::uint64_t offset, std::byte* into, std::size_t count,
                      int& error) override;
  std::int64_t readNext(int handle, std::byte* into, std::size_t count, int& error) override;
  int standardInput() override;
  void close(int handle) override;
  std::unique_ptr<std::byte[]> allocate(std::size_t bytes) override;
  bool identify(int handle, FileIdentity& identity, int& error) override;
  bool identifyPath(const std::string& path, FileIdentity& identity, int& error) override;
  std::unique_ptr<LogWatch> watch(const std::string& path, int& error) override;

private:
  class ScriptedWatch;

  // A file as handles hold it, with the identity it was made with.
  struct Node {
    File file;
    std::uint64_t serial = 0;
  };
  struct Handle {
    std::shared_ptr<Node> node;
    Access access;
    std::uint64_t position = 0;  // where readNext goes on
  };

  std::shared_ptr<Node> newNode();

  bool injected(Call call, int& error);
  const Handle* find(int handle, int& error) const;
  // The bytes of `file` at `offset`, as a read of the file gives them.
  std::int64_t readFrom(const File& file, std::uint64_t offset, std::byte* into, std::size_t count,
                        int& error);
  int newHandle(const std::string& path, Access access);

  std::map<std::string, std::shared_ptr<Node>> files_;
  std::map<int, Handle> handles_;
  int nextHandle_ = 3;
  std::uint64_t nextSerial_ = 1;
  std::shared_ptr<Node> standardInput_ = [this] {
    auto node = newNode();
    node->file.kind = FileKind::pipe;
    return node;
  }();
  static constexpr int kStandardInput = 0;

  std::map<Call, int> failures_;
  std::map<Access, int> openFailures_;
  std::pair<std::uint64_t, std::uint64_t> badBytes_{0, 0};
  bool allocationFails_ = false;
  std::function<void(int)> beforeRead_;
  std::function<bool()> watchStep_;
  int changes_ = 0;
  int watchesMade_ = 0;

  std::map<Call, int> calls_;
  std::vector<Access> openAttempts_;
  std::vector<std::string> pathsOpened_;
  int closes_ = 0;
  std::size_t largestAllocation_ = 0;
  std::uint64_t bytesRead_ = 0;
};

}  // namespace qm::test
