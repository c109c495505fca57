#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/LogWatch.h"

namespace qm {

// Which file a handle or a path names: two that are equal are the same file, so that a log whose
// name now names another file (a purge, a restore) can be told from one that only changed.
// What an open file is, as far as reading it goes: a regular file can be read at any offset, a
// pipe (a FIFO, or a pipe named as /dev/fd/N) only once from where it stands.
enum class FileKind { regular, pipe, other };

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The few file-system calls the callers file makes, behind one seam so that tests can make each
// of them fail. Paths are as the host takes them: a plain name is looked up in the current
// directory. Every call reports failure through `error` (an errno value) and a -1 / false / null
// result; nothing here throws.
class FileSystem {
public:
  enum class Access { readWrite, writeOnly, readOnly };

  virtual ~FileSystem() = default;

  // Opens an existing file without ever waiting (a FIFO or a device must not block the open);
  // a handle of 0 or more, or -1.
  virtual int openExisting(const std::string& path, Access access, int& error) = 0;
  // Creates a new, empty file with normal permissions (failing if it exists); a handle or -1.
  virtual int createEmpty(const std::string& path, int& error) = 0;
  // Whether the open file is a regular file, a pipe, or anything else (a directory, a device, a
  // socket).
  virtual bool kindOf(int handle, FileKind& kind, int& error) = 0;
  // Makes the open pipe read as cat reads one: each read waits for bytes, and this waits, if no
  // writer has opened the FIFO yet, until one has (and written, or gone). Never loses what a
  // writer that came and went meanwhile left in it.
  virtual bool streamFrom(int handle, int& error) = 0;
  // The length of the open file in bytes, or false.
  virtual bool length(int handle, std::uint64_t& bytes, int& error) = 0;
  // Reads up to `count` bytes at `offset`; the number read, fewer only at the end of the file
  // (0 past it), or -1.
  virtual std::int64_t readAt(int handle, std::uint64_t offset, std::byte* into, std::size_t count,
                              int& error) = 0;
  // Reads up to `count` bytes from where the last read of the handle ended, as a pipe is read;
  // the number read, fewer only at the end (0 past it), or -1.
  virtual std::int64_t readNext(int handle, std::byte* into, std::size_t count, int& error) = 0;
  // The handle of the process's standard input, open already and never to be closed.
  virtual int standardInput() = 0;
  virtual void close(int handle) = 0;
  // Memory for the file's record buffer, or null when there is none to be had.
  virtual std::unique_ptr<std::byte[]> allocate(std::size_t bytes) = 0;

  // The identity of the open file, or of the file `path` names now (following symbolic links).
  virtual bool identify(int handle, FileIdentity& identity, int& error) = 0;
  virtual bool identifyPath(const std::string& path, FileIdentity& identity, int& error) = 0;
  // A watch on the log `path` names, whichever file that is from one change to the next; null,
  // with `error`, only when there is no memory or descriptor for one at all.
  virtual std::unique_ptr<LogWatch> watch(const std::string& path, int& error) = 0;
};

// A buffer to read the log into, from the file system's memory, starting on a cache-line
// boundary: reads into a buffer off one cost the kernel's copy several times more.
struct ReadBuffer {
  std::unique_ptr<std::byte[]> memory;
  std::byte* start = nullptr;  // null when there was no memory to be had
};

inline ReadBuffer allocateReadBuffer(FileSystem& fileSystem, std::size_t bytes) {
  constexpr std::size_t kCacheLine = 64;
  ReadBuffer buffer{fileSystem.allocate(bytes + kCacheLine)};
  if (buffer.memory) {
    void* start = buffer.memory.get();
    std::size_t room = bytes + kCacheLine;
    buffer.start = static_cast<std::byte*>(std::align(kCacheLine, bytes, start, room));
  }
  return buffer;
}

}  // namespace qm
