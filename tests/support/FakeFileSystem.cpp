#include "FakeFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace qm::test {

// Reports a change once for each step run and each change the test noted.
class FakeFileSystem::ScriptedWatch : public LogWatch {
public:
  explicit ScriptedWatch(FakeFileSystem& files) : files_(files), taken_(files.changes_) {}

  int descriptor() const override { return -1; }
  bool takeChanges() override {
    const bool changed = files_.changes_ != taken_;
    taken_ = files_.changes_;
    return changed;
  }
  bool waitForChange(int& error) override {
    if (!files_.watchStep_ || !files_.watchStep_()) {
      error = ECANCELED;
      return false;
    }
    ++files_.changes_;
    taken_ = files_.changes_;
    return true;
  }
  int untoldBecause() const override { return 0; }

private:
  FakeFileSystem& files_;
  int taken_;
};

FakeFileSystem::File& FakeFileSystem::file(const std::string& path) {
  std::shared_ptr<Node>& node = files_[path];
  if (!node) node = newNode();
  return node->file;
}

FakeFileSystem::File& FakeFileSystem::replace(const std::string& path) {
  files_[path] = newNode();
  return files_[path]->file;
}

std::shared_ptr<FakeFileSystem::Node> FakeFileSystem::newNode() {
  auto node = std::make_shared<Node>();
  node->serial = nextSerial_++;
  return node;
}

int FakeFileSystem::calls(Call call) const {
  const auto found = calls_.find(call);
  return found == calls_.end() ? 0 : found->second;
}

// The call is counted even when it fails. The failure stays in place, so later calls of the same
// kind fail too; `error` is untouched when there is none.
bool FakeFileSystem::injected(Call call, int& error) {
  ++calls_[call];
  const auto found = failures_.find(call);
  if (found == failures_.end()) return false;
  error = found->second;
  return true;
}

const FakeFileSystem::Handle* FakeFileSystem::find(int handle, int& error) const {
  const auto found = handles_.find(handle);
  if (found != handles_.end()) return &found->second;
  error = EBADF;
  return nullptr;
}

int FakeFileSystem::newHandle(const std::string& path, Access access) {
  handles_[nextHandle_] = {files_.at(path), access};
  return nextHandle_++;
}

int FakeFileSystem::openExisting(const std::string& path, Access access, int& error) {
  // Noted before anything can fail, so refused attempts are recorded too.
  openAttempts_.push_back(access);
  pathsOpened_.push_back(path);
  if (injected(Call::openExisting, error)) return -1;
  // Refuses one kind of access while others still succeed, and comes before the check that the
  // file exists.
  if (const auto refused = openFailures_.find(access); refused != openFailures_.end()) {
    error = refused->second;
    return -1;
  }
  if (!exists(path)) {
    error = ENOENT;
    return -1;
  }
  return newHandle(path, access);
}

int FakeFileSystem::createEmpty(const std::string& path, int& error) {
  pathsOpened_.push_back(path);
  if (injected(Call::createEmpty, error)) return -1;
  if (exists(path)) {
    error = EEXIST;
    return -1;
  }
  files_[path] = newNode();
  return newHandle(path, Access::writeOnly);
}

bool FakeFileSystem::kindOf(int handle, FileKind& kind, int& error) {
  if (injected(Call::kindOf, error)) return false;
  if (handle == kStandardInput) {
    kind = standardInput_->file.kind;
    return true;
  }
  const Handle* open = find(handle, error);
  if (open == nullptr) return false;
  kind = open->node->file.kind;
  return true;
}

bool FakeFileSystem::streamFrom(int handle, int& error) {
  if (injected(Call::streamFrom, error)) return false;
  return find(handle, error) != nullptr;
}

bool FakeFileSystem::length(int handle, std::uint64_t& bytes, int& error) {
  if (injected(Call::length, error)) return false;
  const Handle* open = find(handle, error);
  if (open == nullptr) return false;
  const File& file = open->node->file;
  bytes = file.lengthReadsZero || file.kind == FileKind::pipe ? 0 : file.hole + file.bytes.size();
  return true;
}

std::int64_t FakeFileSystem::readAt(int handle, std::uint64_t offset, std::byte* into,
                                    std::size_t count, int& error) {
  if (beforeRead_) beforeRead_(calls(Call::readAt));
  if (injected(Call::readAt, error)) return -1;
  const Handle* open = find(handle, error);
  if (open == nullptr) return -1;
  if (open->access == Access::writeOnly) {
    error = EBADF;
    return -1;
  }
  constexpr auto kLastOffset = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (offset > kLastOffset || count > kLastOffset - offset) {
    error = EINVAL;
    return -1;
  }
  return readFrom(open->node->file, offset, into, count, error);
}

std::int64_t FakeFileSystem::readNext(int handle, std::byte* into, std::size_t count, int& error) {
  if (injected(Call::readNext, error)) return -1;
  if (handle == kStandardInput && !handles_.contains(handle)) {
    handles_[handle] = {standardInput_, Access::readOnly};
  }
  const auto found = handles_.find(handle);
  if (found == handles_.end() || found->second.access == Access::writeOnly) {
    error = EBADF;
    return -1;
  }
  Handle& open = found->second;
  const std::int64_t got = readFrom(open.node->file, open.position, into, count, error);
  if (got > 0) open.position += static_cast<std::uint64_t>(got);
  return got;
}

int FakeFileSystem::standardInput() {
  return kStandardInput;
}

std::int64_t FakeFileSystem::readFrom(const File& file, std::uint64_t offset, std::byte* into,
                                      std::size_t count, int& error) {
  if (offset < badBytes_.second && offset + count > badBytes_.first) {
    error = EIO;
    return -1;
  }
  const std::uint64_t length = file.hole + file.bytes.size();
  if (offset >= length) return 0;
  const auto got = static_cast<std::size_t>(std::min<std::uint64_t>(count, length - offset));
  std::size_t done = 0;
  if (offset < file.hole) {
    done = static_cast<std::size_t>(std::min<std::uint64_t>(got, file.hole - offset));
    std::memset(into, 0, done);
  }
  if (done < got)
    std::memcpy(into + done, file.bytes.data() + (offset + done - file.hole), got - done);
  bytesRead_ += got;
  return static_cast<std::int64_t>(got);
}

void FakeFileSystem::close(int handle) {
  ++closes_;
  handles_.erase(handle);
}

std::unique_ptr<std::byte[]> FakeFileSystem::allocate(std::size_t bytes) {
  // The size is recorded even if the allocation is then refused.
  largestAllocation_ = std::max(largestAllocation_, bytes);
  if (allocationFails_) return nullptr;
  return std::unique_ptr<std::byte[]>(new (std::nothrow) std::byte[bytes]);
}

bool FakeFileSystem::identify(int handle, FileIdentity& identity, int& error) {
  const Handle* open = find(handle, error);
  if (open == nullptr) return false;
  identity = {0, open->node->serial};
  return true;
}

bool FakeFileSystem::identifyPath(const std::string& path, FileIdentity& identity, int& error) {
  const auto found = files_.find(path);
  if (found == files_.end()) {
    error = ENOENT;
    return false;
  }
  identity = {0, found->second->serial};
  return true;
}

std::unique_ptr<LogWatch> FakeFileSystem::watch(const std::string& /*path*/, int& /*error*/) {
  ++watchesMade_;
  return std::make_unique<ScriptedWatch>(*this);
}

}  // namespace qm::test
