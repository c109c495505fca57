#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/FileSystem.h"
#include "app/LogRecord.h"

namespace qm {

// Records of a log as one read left them in memory: record `first` at the front of `bytes`, each
// record kRecordLength bytes on from the one before, the last one partial where the file ends
// inside it. Fewer records than were asked for where the file ended before them; none where it
// ended before the first, or where the read failed (`error`, an errno value).
//
// Behind a partial last record the memory holds NULs up to the record's end, so that the block
// can be taken as whole records too (wholeRecords). This is the shape of a block whatever reads
// it: the RecordReader below by record number, a reader of a stream (a pipe, read once from the
// front) in order.
struct RecordBlock {
  RecordNumber first = 1;
  std::string_view bytes;  // the bytes actually read
  int error = 0;

  bool failed() const { return error != 0; }
  // The records that hold a byte, a partial last one included.
  RecordNumber count() const { return recordsIn(bytes.size()); }
  // Record `number` as read: 64 bytes, fewer for a partial last record; empty outside the block.
  // Inline: the walks over a log's sessions ask it of every logon record.
  std::string_view record(RecordNumber number) const {
    if (number < first || number - first >= count()) return {};
    const auto at = static_cast<std::size_t>(number - first) * kRecordLength;
    return {bytes.data() + at, std::min(kRecordLength, bytes.size() - at)};
  }
  // The block's records with a partial last one completed by NULs: count() records of 64 bytes.
  std::string_view wholeRecords() const;
};

// The one reader of a log's records: blocks of up to kBlockRecords records read by record
// number, from an offset of the file rather than its position, so that a log can be walked
// backwards from its end as well as forwards. Each block lands in the reader's buffer, taken
// once from the file system (allocateReadBuffer), and lasts until the next read.
//
// Nothing here throws: a block says what failed, and each user reports that in its own words
// (the screen's failure messages and addresses, the command line's "PATH: REASON").
class RecordReader {
public:
  // Records read in one block: 256 KiB, whatever the size of the file (large enough that the
  // system calls cost little beside the copy, small enough to stay in the processor's cache
  // while its records are looked at).
  static constexpr RecordNumber kBlockRecords = 4096;
  static constexpr std::size_t kBlockBytes =
      static_cast<std::size_t>(kBlockRecords) * kRecordLength;

  explicit RecordReader(FileSystem& fileSystem);
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  // Whether the file system had the memory for the buffer; without it every read fails with
  // ENOMEM.
  bool hasBuffer() const { return buffer_.start != nullptr; }

  // Records `first` (1 or more) to `last` (at most kBlockRecords of them, the later ones left
  // out) of the log open as `handle`, reading no byte at or past offset `end` (the log's length
  // where it is to be read as it was, by default the end of the longest file). From `end` on
  // there is nothing to read, and nothing is read.
  RecordBlock read(int handle, RecordNumber first, RecordNumber last,
                   std::uint64_t end = kLongestFile);
  // Going backwards: the block that ends at record `last`, starting no lower than `lowest`.
  RecordBlock readEndingAt(int handle, RecordNumber last, RecordNumber lowest = 1,
                           std::uint64_t end = kLongestFile);
  // Going forwards: the block that starts at record `first`.
  RecordBlock readStartingAt(int handle, RecordNumber first, std::uint64_t end = kLongestFile);
  // A stream (a pipe): the next block of the handle, from where the last one ended, numbered
  // from `first`. Fewer than kBlockRecords records only at the stream's end.
  RecordBlock readNext(int handle, RecordNumber first);

private:
  // `block` with the `got` bytes of `asked` read into the buffer; for a failed read (`got` < 0)
  // with its error, EIO where the system gave none.
  RecordBlock& filled(RecordBlock& block, std::int64_t got, std::size_t asked);

  FileSystem& fileSystem_;
  ReadBuffer buffer_;
};

}  // namespace qm
