#include "app/RecordReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace qm {

std::string_view RecordBlock::wholeRecords() const {
  return {bytes.data(), static_cast<std::size_t>(count()) * kRecordLength};
}

RecordReader::RecordReader(FileSystem& fileSystem)
    : fileSystem_(fileSystem), buffer_(allocateReadBuffer(fileSystem, kBlockBytes)) {}

RecordBlock RecordReader::read(int handle, RecordNumber first, RecordNumber last,
                               std::uint64_t end) {
  RecordBlock block;
  block.first = first;
  if (first < 1) {
    block.error = EINVAL;
    return block;
  }
  if (!hasBuffer()) {
    block.error = ENOMEM;
    return block;
  }
  end = std::min(end, kLongestFile);
  // Nothing lies from `end` on: no read (past the longest file's last record the offset would
  // not even be a file offset).
  if (last < first || first > recordsIn(end)) return block;
  const RecordNumber records = std::min(last - first + 1, kBlockRecords);
  const std::uint64_t offset = offsetOfRecord(first);
  const auto count = static_cast<std::size_t>(
      std::min<std::uint64_t>(static_cast<std::uint64_t>(records) * kRecordLength, end - offset));
  const std::int64_t got = fileSystem_.readAt(handle, offset, buffer_.start, count, block.error);
  return filled(block, got, count);
}

RecordBlock RecordReader::readNext(int handle, RecordNumber first) {
  RecordBlock block;
  block.first = first;
  if (!hasBuffer()) {
    block.error = ENOMEM;
    return block;
  }
  const std::int64_t got = fileSystem_.readNext(handle, buffer_.start, kBlockBytes, block.error);
  return filled(block, got, kBlockBytes);
}

RecordBlock& RecordReader::filled(RecordBlock& block, std::int64_t got, std::size_t asked) {
  if (got < 0) {
    if (block.error == 0) block.error = EIO;  // a failure is never taken for an empty read
    return block;
  }
  block.error = 0;
  const std::size_t length = std::min(static_cast<std::size_t>(got), asked);
  // A partial last record is completed with NULs, as the log is shown; the buffer has room for
  // every record asked for.
  const std::size_t partial = length % kRecordLength;
  if (partial != 0) std::memset(buffer_.start + length, 0, kRecordLength - partial);
  block.bytes = {reinterpret_cast<const char*>(buffer_.start), length};
  return block;
}

RecordBlock RecordReader::readEndingAt(int handle, RecordNumber last, RecordNumber lowest,
                                       std::uint64_t end) {
  if (last < lowest) return read(handle, lowest, last, end);  // nothing
  const RecordNumber first = last - lowest < kBlockRecords ? lowest : last - kBlockRecords + 1;
  return read(handle, first, last, end);
}

RecordBlock RecordReader::readStartingAt(int handle, RecordNumber first, std::uint64_t end) {
  const RecordNumber last = first > std::numeric_limits<RecordNumber>::max() - kBlockRecords
                                ? std::numeric_limits<RecordNumber>::max()
                                : first + kBlockRecords - 1;
  return read(handle, first, last, end);
}

}  // namespace qm
