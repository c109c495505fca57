#pragma once

#include "app/FileSystem.h"

namespace qm {

// The file-system seam on the host's POSIX calls. Files are opened without a controlling
// terminal, closed on exec and without waiting; nothing here writes to a file.
class PosixFileSystem : public FileSystem {
public:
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
  // The log's watch by inotify (InotifyLogWatch.h); never null.
  std::unique_ptr<LogWatch> watch(const std::string& path, int& error) override;
};

}  // namespace qm
