#pragma once

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "app/FileSystem.h"

namespace qm::test {

// Files held in memory, for tests of the modes above the callers file. A test can make the open
// or the read fail with an errno value.
class MemoryFileSystem : public FileSystem {
public:
  void setCallers(std::string bytes) { files_[callersPath()] = std::move(bytes); }
  bool hasCallers() const { return files_.count(callersPath()) != 0; }
  const std::string& callers() const { return files_.at(callersPath()); }
  static std::string callersPath() { return "CALLERS"; }

  void failOpenWith(int error) { openError_ = error; }
  void failReadWith(int error) { readError_ = error; }
  // Reads that touch bytes [first, last) of the log fail with EIO, as a bad sector would.
  void badBytes(std::uint64_t first, std::uint64_t last) { badBytes_ = {first, last}; }

  int openExisting(const std::string& path, Access, int& error) override {
    if (openError_) return fail(error, *openError_);
    if (files_.count(path) == 0) return fail(error, ENOENT);
    openPath_ = path;
    return 3;
  }
  int createEmpty(const std::string& path, int& error) override {
    if (files_.count(path) != 0) return fail(error, EEXIST);
    files_[path] = "";
    openPath_ = path;
    return 3;
  }
  bool length(int, std::uint64_t& bytes, int&) override {
    bytes = files_.at(openPath_).size();
    return true;
  }
  std::int64_t readAt(int, std::uint64_t offset, std::byte* into, std::size_t count,
                      int& error) override {
    if (readError_) return fail(error, *readError_);
    if (offset < badBytes_.second && offset + count > badBytes_.first) return fail(error, EIO);
    const std::string& bytes = files_.at(openPath_);
    if (offset >= bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(count, bytes.size() - offset);
    std::memcpy(into, bytes.data() + offset, n);
    return static_cast<std::int64_t>(n);
  }
  void close(int) override {}
  std::unique_ptr<std::byte[]> allocate(std::size_t bytes) override {
    return std::make_unique<std::byte[]>(bytes);
  }

private:
  static int fail(int& error, int value) {
    error = value;
    return -1;
  }

  std::map<std::string, std::string> files_;
  std::string openPath_;
  std::optional<int> openError_;
  std::optional<int> readError_;
  std::pair<std::uint64_t, std::uint64_t> badBytes_{0, 0};
};

}  // namespace qm::test
