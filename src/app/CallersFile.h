#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/FileErrors.h"
#include "app/FileSystem.h"
#include "app/LogRecord.h"
#include "app/RecordReader.h"

namespace qm {

inline constexpr const char* kCallersFileName = "CALLERS";

// Where the log is: `CALLERS` in the current directory, created empty when missing, or a log
// named on the command line, which is never created.
struct LogPlace {
  std::string path = kCallersFileName;
  bool createWhenMissing = true;

  static LogPlace named(std::string path) { return {std::move(path), false}; }
};

// The callers log, by default `CALLERS` in the current directory: fixed 64-byte records read by
// record number, counted from 1. The program never writes to it; a missing `CALLERS` is created
// empty. A failure of the host is a ProgramFailure with the message and address of its kind.
//
// The record count is the whole number of records, a partial last record (1 to 63 bytes)
// counting as one (recordsIn). Reads go through the blocks of a RecordReader, so a run of
// fetches from the last record down costs one system call per block rather than one per record.
// A file that grows or shrinks while open is read as it is at the time of each block read.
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

  // Record `number` (1 up to the record count) and those below it in the same block, as whole
  // records (a partial one completed with NULs, as fetch() reads it), read as fetching each would
  // read them: the same system calls as fetching them from `number` down. None when record
  // `number` reads nothing. The bytes last until the next read.
  RecordBlock blockEndingAt(RecordNumber number);

  // Drops buffered records, so that the next fetch reads the file afresh.
  void forgetBuffer();

  static constexpr RecordNumber kBlockRecords = RecordReader::kBlockRecords;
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
  // Throws the failure of `operation` refused with `error`, its reason naming the log.
  [[noreturn]] void fail(FileOperation operation, int error, std::uint32_t address) const;

  FileSystem& fileSystem_;
  LogPlace place_;
  int handle_ = -1;
  RecordNumber recordCount_ = 0;
  CallerRecord record_{};
  std::size_t lastReadLength_ = 0;

  // While open: the reader, and the block it read last, records block_.first on, blockRecords_
  // of them asked for (0 when nothing is buffered); those past the bytes read lie past the end.
  std::optional<RecordReader> reader_;
  RecordBlock block_;
  RecordNumber blockRecords_ = 0;
};

}  // namespace qm
