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

// Only for records up to CallersFile::kLastRecordNumber, whose offsets are all below the
// longest file's length.
std::uint64_t offsetOf(RecordNumber number) {
  return static_cast<std::uint64_t>(number - 1) * kRecordLength;
}

[[noreturn]] void fail(FileOperation operation, int error, std::uint32_t address) {
  throw ProgramFailure(fileFailureMessage(operation, error), address);
}

}  // namespace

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
    buffer_ =
        allocateReadBuffer(fileSystem_, static_cast<std::size_t>(kBlockRecords) * kRecordLength);
    if (buffer_.start == nullptr) throw ProgramFailure(message::kOutOfMemory, site::kMemory);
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
  bool regular = false;
  int error = 0;
  if (!fileSystem_.regularFile(handle_, regular, error)) {
    fail(FileOperation::open, error, site::kFileOpen);
  }
  // A FIFO, a device or a socket would hang or change under the reads.
  if (!regular) throw ProgramFailure(message::kPathFileAccessError, site::kFileOpen);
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

  const std::size_t start = static_cast<std::size_t>(number - bufferFirst_) * kRecordLength;
  const std::size_t available =
      start < bufferLength_ ? std::min(kRecordLength, bufferLength_ - start) : 0;
  std::memcpy(record_.data(), buffer_.start + start, available);
  std::fill(record_.begin() + static_cast<std::ptrdiff_t>(available), record_.end(), '\0');
  lastReadLength_ = available;
}

CallersFile::Block CallersFile::blockEndingAt(RecordNumber number) {
  fetch(number);
  if (lastReadLength_ == 0) return {number, nullptr, 0};
  // The buffer has room for every record it was asked for: a partial one is completed there.
  const std::size_t end = static_cast<std::size_t>(number - bufferFirst_ + 1) * kRecordLength;
  if (bufferLength_ < end) std::memset(buffer_.start + bufferLength_, 0, end - bufferLength_);
  return {bufferFirst_, reinterpret_cast<const char*>(buffer_.start),
          static_cast<std::size_t>(number - bufferFirst_ + 1)};
}

void CallersFile::close() {
  if (handle_ >= 0) {
    fileSystem_.close(handle_);
    handle_ = -1;
  }
  buffer_ = {};
  forgetBuffer();
}

void CallersFile::forgetBuffer() {
  bufferFirst_ = 0;
  bufferRecords_ = 0;
  bufferLength_ = 0;
}

bool CallersFile::isBuffered(RecordNumber number) const {
  return bufferRecords_ > 0 && number >= bufferFirst_ && number - bufferFirst_ < bufferRecords_;
}

// Both modes walk downwards, so the block ends at the record asked for.
void CallersFile::readBlockEndingAt(RecordNumber number) {
  const RecordNumber first = std::max<RecordNumber>(1, number - kBlockRecords + 1);
  int error = 0;
  if (readBlock(first, number, error)) return;
  // A bad sector elsewhere in the block must not fail the fetch of this record.
  if (first != number && readBlock(number, number, error)) return;
  fail(FileOperation::read, error, site::kFileFetch);
}

bool CallersFile::readBlock(RecordNumber first, RecordNumber last, int& error) {
  forgetBuffer();
  const RecordNumber records = last - first + 1;
  const std::uint64_t offset = offsetOf(first);
  // No byte lies at or past the longest file's length; the host refuses reads that reach there.
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(
      static_cast<std::uint64_t>(records) * kRecordLength, kLongestFile - offset));
  const std::int64_t got = fileSystem_.readAt(handle_, offset, buffer_.start, count, error);
  if (got < 0) return false;
  bufferFirst_ = first;
  bufferRecords_ = records;
  bufferLength_ = std::min(static_cast<std::size_t>(got), count);
  return true;
}

}  // namespace qm
