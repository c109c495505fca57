#include "app/CallersFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/FileErrors.h"
#include "console/Failure.h"

namespace qm {
namespace {

constexpr FileSystem::Access kAccessOrder[] = {
    FileSystem::Access::readWrite, FileSystem::Access::writeOnly, FileSystem::Access::readOnly};

}  // namespace

void CallersFile::fail(FileOperation operation, int error, std::uint32_t address) const {
  throw ProgramFailure(fileFailureMessage(operation, error), address,
                       fileReason(place_.path, error));
}

CallersFile::CallersFile(FileSystem& fileSystem, LogPlace place)
    : fileSystem_(fileSystem), place_(std::move(place)) {}

CallersFile::~CallersFile() {
  close();
}

void CallersFile::open() {
  close();
  try {
    // `CALLERS` by its name alone, relative to the current directory: the directory's full path
    // may be longer than any path the host can open, and a removed directory still fails the open
    // (and the create) as a missing path. A named log, as it was given.
    const std::string& path = place_.path;
    reader_.emplace(fileSystem_);
    if (!reader_->hasBuffer()) {
      throw ProgramFailure(message::kOutOfMemory, site::kMemory, outOfMemoryReason());
    }
    handle_ = openOrCreate(path);
    requireRegularFile();
    takeLength();
  } catch (const ProgramFailure&) {
    close();
    throw;
  }
  record_.fill('\0');
  lastReadLength_ = 0;
}

int CallersFile::openInAccessOrder(const std::string& path, int& error) {
  for (const FileSystem::Access access : kAccessOrder) {
    const int handle = fileSystem_.openExisting(path, access, error);
    if (handle >= 0 || !isAccessRefusal(error)) return handle;
  }
  return -1;
}

int CallersFile::openOrCreate(const std::string& path) {
  int error = 0;
  int handle = openInAccessOrder(path, error);
  if (handle < 0 && error == ENOENT && place_.createWhenMissing) {
    createEmpty(path);
    handle = openInAccessOrder(path, error);
  }
  if (handle < 0) fail(FileOperation::open, error, site::kFileOpen);
  return handle;
}

void CallersFile::createEmpty(const std::string& path) {
  int error = 0;
  const int created = fileSystem_.createEmpty(path, error);
  if (created >= 0) {
    fileSystem_.close(created);
    return;
  }
  // Created by someone else meanwhile: the open that follows finds it.
  if (error != EEXIST) fail(FileOperation::create, error, site::kFileOpen);
}

void CallersFile::requireRegularFile() {
  FileKind kind = FileKind::other;
  int error = 0;
  if (!fileSystem_.kindOf(handle_, kind, error)) {
    fail(FileOperation::open, error, site::kFileOpen);
  }
  // A FIFO, a device or a socket would hang or change under the reads.
  if (kind != FileKind::regular) {
    throw ProgramFailure(message::kPathFileAccessError, site::kFileOpen,
                         fileReason(place_.path, 0));
  }
}

void CallersFile::takeLength() {
  std::uint64_t bytes = 0;
  int error = 0;
  if (!fileSystem_.length(handle_, bytes, error)) {
    fail(FileOperation::length, error, site::kFileLength);
  }
  recordCount_ = recordsIn(std::min(bytes, kLongestFile));
}

void CallersFile::fetch(RecordNumber number) {
  if (number < 1) throw ProgramFailure(message::kBadRecordNumber, site::kFileFetch);
  if (!isOpen()) fail(FileOperation::read, EBADF, site::kFileFetch);
  if (number > kLastRecordNumber) {
    // Past the end of the longest file there can be, so past the end of this one.
    record_.fill('\0');
    lastReadLength_ = 0;
    return;
  }
  if (!isBuffered(number)) readBlockEndingAt(number);

  const std::string_view record = block_.record(number);
  if (!record.empty()) std::memcpy(record_.data(), record.data(), record.size());
  std::fill(record_.begin() + static_cast<std::ptrdiff_t>(record.size()), record_.end(), '\0');
  lastReadLength_ = record.size();
}

RecordBlock CallersFile::blockEndingAt(RecordNumber number) {
  fetch(number);
  if (lastReadLength_ == 0) return {number, {}};
  const auto records = static_cast<std::size_t>(number - block_.first + 1);
  return {block_.first, block_.wholeRecords().substr(0, records * kRecordLength)};
}

void CallersFile::close() {
  if (handle_ >= 0) {
    fileSystem_.close(handle_);
    handle_ = -1;
  }
  forgetBuffer();
  reader_.reset();
}

void CallersFile::forgetBuffer() {
  block_ = {};
  blockRecords_ = 0;
}

bool CallersFile::isBuffered(RecordNumber number) const {
  return blockRecords_ > 0 && number >= block_.first && number - block_.first < blockRecords_;
}

// Both modes walk downwards, so the block ends at the record asked for.
void CallersFile::readBlockEndingAt(RecordNumber number) {
  forgetBuffer();
  RecordBlock block = reader_->readEndingAt(handle_, number);
  // A bad sector elsewhere in the block must not fail the fetch of this record.
  if (block.failed() && block.first != number) block = reader_->read(handle_, number, number);
  if (block.failed()) fail(FileOperation::read, block.error, site::kFileFetch);
  block_ = block;
  blockRecords_ = number - block.first + 1;
}

}  // namespace qm
