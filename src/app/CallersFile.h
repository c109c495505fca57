#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/FileSystem.h"

namespace qm {

using RecordNumber = std::int64_t;
inline constexpr std::size_t kRecordLength = 64;
inline constexpr const char* kCallersFileName = "CALLERS";

// One record of the callers log: 64 bytes of text as the host wrote them.
using CallerRecord = std::array<char, kRecordLength>;

// File offsets are signed 64-bit numbers: no file is longer than this, and no byte of a file lies
// at or past this offset.
inline constexpr std::uint64_t kLongestFile =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The record count of a file of `bytes`: whole records, a partial last record (1 to 63 bytes)
// counting as one.
constexpr RecordNumber recordsIn(std::uint64_t bytes) {
  return static_cast<RecordNumber>(bytes / kRecordLength + (bytes % kRecordLength != 0 ? 1 : 0));
}

// Where the log is: `CALLERS` in the current directory, created empty when missing, or a log
// named on the command line, which is never created.
struct LogPlace {
  std::string path = kCallersFileName;
  bool createWhenMissing = true;

  static LogPlace named(std::string path) { return {std::move(path), false}; }
};

// The callers log, by default `CALLERS` in the current directory: fixed 64-byte records read by
// record number, counted from 1. The program never writes to it; a missing `CALLERS` is created
// empty.
//
// The record count is the whole number of records, a partial last record (1 to 63 bytes)
// counting as one (recordsIn). Reads go through a block buffer, so a run of fetches from the last
// record down costs one system call per block rather than one per record. A file that grows or
// shrinks while open is read as it is at the time of each block read.
class CallersFile {
public:
  explicit CallersFile(FileSystem& fileSystem, LogPlace place = {});
  ~CallersFile();
  CallersFile(const CallersFile&) = delete;
  CallersFile& operator=(const CallersFile&) = delete;

  // Closes the file if open, then opens the log for reading and writing, else writing only,
  // else reading only, creating `CALLERS` empty when it is missing. Fails with a ProgramFailure.
  void open();
  // Reads record `number` (1 or more) into recordText(); a record wholly or partly past the end of
  // the file reads as its bytes followed by NULs, and lastReadLength() says how many it had. Any
  // number past the longest file's last record reads so, without a read.
  void fetch(RecordNumber number);
  // How many bytes the last fetch read: 64, fewer for a partial record, 0 past the end.
  std::size_t lastReadLength() const { return lastReadLength_; }
  // Closing a file that is not open does nothing.
  void close();
  bool isOpen() const { return handle_ >= 0; }

  RecordNumber recordCount() const { return recordCount_; }
  std::string_view recordText() const { return {record_.data(), record_.size()}; }

  // Records `first` to `last`, as one block read them: `count` whole records from `bytes`, a
  // partial one completed with NULs as fetch() reads it. None when record `last` reads nothing.
  struct Block {
    RecordNumber first = 0;
    const char* bytes = nullptr;
    std::size_t count = 0;
  };
  // Record `number` (1 up to the record count) and those below it in the same block, read as
  // fetching each would read them: the same system calls as fetching them from `number` down.
  // The bytes last until the next read.
  Block blockEndingAt(RecordNumber number);

  // Drops buffered records, so that the next fetch reads the file afresh.
  void forgetBuffer();

  // Records read in one block: 256 KiB, whatever the size of the file (large enough that the
  // system calls cost little beside the copy, small enough to stay in the processor's cache
  // while its records are looked at).
  static constexpr RecordNumber kBlockRecords = 4096;
  // The last record of the longest file, partial: the highest record number that can hold a
  // byte, and the highest record count.
  static constexpr RecordNumber kLastRecordNumber = recordsIn(kLongestFile);

private:
  int openInAccessOrder(const std::string& path, int& error);
  int openOrCreate(const std::string& path);
  void createEmpty(const std::string& path);
  void requireRegularFile();
  void takeLength();
  bool isBuffered(RecordNumber number) const;
  void readBlockEndingAt(RecordNumber number);
  bool readBlock(RecordNumber first, RecordNumber last, int& error);

  FileSystem& fileSystem_;
  LogPlace place_;
  int handle_ = -1;
  RecordNumber recordCount_ = 0;
  CallerRecord record_{};
  std::size_t lastReadLength_ = 0;

  // The block read last: records bufferFirst_ on, bufferRecords_ of them asked for (0 when
  // nothing is buffered), bufferLength_ bytes of them read; the rest lie past the end.
  ReadBuffer buffer_;
  RecordNumber bufferFirst_ = 0;
  RecordNumber bufferRecords_ = 0;
  std::size_t bufferLength_ = 0;
};

}  // namespace qm
