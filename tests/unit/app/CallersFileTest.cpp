#include "app/CallersFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "CallerLogs.h"
#include "FakeFileSystem.h"
#include "app/FileErrors.h"
#include "console/Failure.h"

namespace qm {
namespace {

using test::callerLog;
using test::callerRecord;
using test::FakeFileSystem;
using test::partialRecord;
using Access = FileSystem::Access;
using Call = FakeFileSystem::Call;

// The text of a record of which nothing was read; the unread end of a short record is filled with
// the same NULs.
const std::string kNuls(kRecordLength, '\0');

// The failure's message and address; and its reason, the Unix form, where `reason` is given.
void expectFailure(const std::function<void()>& action, const char* message, std::uint32_t address,
                   const std::string& reason = {}) {
  try {
    action();
    ADD_FAILURE() << "no failure, expected \"" << message << "\"";
  } catch (const ProgramFailure& failure) {
    EXPECT_STREQ(failure.what(), message);
    EXPECT_EQ(failure.address(), address);
    if (!reason.empty()) {
      EXPECT_EQ(failure.reason(), reason);
    }
  }
}

// "CALLERS: " and the system's message for `error`.
std::string callersReason(int error) {
  return "CALLERS: " + std::string(std::strerror(error));
}

TEST(CallersFileOpen, FallsBackToWritingOnlyThenReadingOnlyWhenAccessIsRefused) {
  for (const int refusal : {EACCES, EPERM, EROFS, ETXTBSY, EAGAIN, EBUSY}) {
    SCOPED_TRACE(std::strerror(refusal));
    FakeFileSystem fileSystem;
    fileSystem.callers().bytes = callerLog(3);
    // Refusing the first two kinds makes open() go through the whole order down to readOnly.
    fileSystem.failOpen(Access::readWrite, refusal);
    fileSystem.failOpen(Access::writeOnly, refusal);
    CallersFile callers(fileSystem);

    callers.open();
    EXPECT_EQ(fileSystem.openAttempts(),
              (std::vector{Access::readWrite, Access::writeOnly, Access::readOnly}));
    EXPECT_EQ(callers.recordCount(), 3);
    // The count alone would not show that the handle can be read; the fetch does.
    callers.fetch(2);
    EXPECT_EQ(callers.recordText(), callerRecord(2));
  }
}

// By its name alone: the current directory's full path may be longer than any path the host
// can open, and the log in it is still the one to read.
TEST(CallersFileOpen, OpensTheLogByItsNameInTheCurrentDirectory) {
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "missing" : "present");
    FakeFileSystem fileSystem;
    if (!missing) fileSystem.callers().bytes = callerLog(2);
    CallersFile callers(fileSystem);
    callers.open();
    // Without this the loop below would pass on an empty list. For a missing log the list also
    // holds the path given to createEmpty.
    ASSERT_FALSE(fileSystem.pathsOpened().empty());
    for (const std::string& path : fileSystem.pathsOpened())
      EXPECT_EQ(path, "CALLERS");
  }
}

TEST(CallersFileOpen, OtherRefusalsAreNotRetriedWithLessAccess) {
  FakeFileSystem fileSystem;
  fileSystem.callers();
  fileSystem.failOpen(Access::readWrite, EISDIR);
  CallersFile callers(fileSystem);

  expectFailure([&] { callers.open(); }, message::kPathFileAccessError, site::kFileOpen,
                callersReason(EISDIR));
  EXPECT_EQ(fileSystem.openAttempts(), std::vector{Access::readWrite});
}

TEST(CallersFileOpen, WriteOnlyLogOpensButCannotBeRead) {
  FakeFileSystem fileSystem;
  fileSystem.callers().bytes = callerLog(2);
  fileSystem.failOpen(Access::readWrite, EACCES);
  CallersFile callers(fileSystem);

  callers.open();
  // The count needs only the file's length, which a write-only handle can give; the first read is
  // what fails.
  EXPECT_EQ(callers.recordCount(), 2);
  expectFailure([&] { callers.fetch(2); }, message::kPathFileAccessError, site::kFileFetch);
}

TEST(CallersFileOpen, MissingLogIsCreatedEmptyThenOpenedInTheSameOrder) {
  FakeFileSystem fileSystem;
  fileSystem.failOpen(Access::readWrite, EACCES);
  CallersFile callers(fileSystem);

  callers.open();
  EXPECT_TRUE(fileSystem.exists(fileSystem.callersPath()));
  EXPECT_EQ(fileSystem.callers().bytes, "");
  EXPECT_EQ(fileSystem.calls(Call::createEmpty), 1);
  // In the first pair readWrite is refused and writeOnly finds no file, which leads to the create.
  // The order then starts over: readWrite is refused again, and writeOnly opens the new file.
  EXPECT_EQ(fileSystem.openAttempts(), (std::vector{Access::readWrite, Access::writeOnly,
                                                    Access::readWrite, Access::writeOnly}));
  EXPECT_EQ(fileSystem.openHandles(), 1u) << "the handle of the create is closed";
  EXPECT_EQ(callers.recordCount(), 0);
}

TEST(CallersFileOpen, StartsWithAnEmptyRecordAndClosesAnyEarlierOpen) {
  FakeFileSystem fileSystem;
  fileSystem.callers().bytes = callerLog(5);
  CallersFile callers(fileSystem);
  // Closing before any open is allowed and must not reach the host.
  callers.close();
  EXPECT_EQ(fileSystem.closes(), 0);

  callers.open();
  callers.fetch(5);
  // Seven whole records and 10 bytes: the short one counts too, which makes 8.
  fileSystem.callers().bytes = callerLog(7) + partialRecord(8, 10);
  callers.open();
  EXPECT_EQ(fileSystem.openHandles(), 1u);
  EXPECT_EQ(callers.recordCount(), 8);
  // Record 5, fetched before the second open, must not show through.
  EXPECT_EQ(callers.recordText(), kNuls);
  EXPECT_EQ(callers.lastReadLength(), 0u);

  callers.close();
  callers.close();
  EXPECT_FALSE(callers.isOpen());
  EXPECT_EQ(fileSystem.openHandles(), 0u);
  // Two opens, two closes: one made by the second open() for the earlier handle, one by the first
  // close(). The second close() finds nothing left to close.
  EXPECT_EQ(fileSystem.closes(), 2);
}

// A pipe too: the screen reads the log at any offset.
TEST(CallersFileOpen, AnythingButARegularFileIsClosedAndRefused) {
  for (const FileKind kind : {FileKind::other, FileKind::pipe}) {
    FakeFileSystem fileSystem;
    fileSystem.callers().kind = kind;
    CallersFile callers(fileSystem);

    expectFailure([&] { callers.open(); }, message::kPathFileAccessError, site::kFileOpen,
                  "CALLERS: Not a regular file");
    EXPECT_FALSE(callers.isOpen());
    EXPECT_EQ(fileSystem.openHandles(), 0u);
  }
}

TEST(CallersFileOpen, OutOfMemoryForTheRecordBuffer) {
  FakeFileSystem fileSystem;
  fileSystem.callers();
  fileSystem.failAllocation();
  CallersFile callers(fileSystem);

  expectFailure([&] { callers.open(); }, message::kOutOfMemory, site::kMemory,
                std::strerror(ENOMEM));
  EXPECT_EQ(fileSystem.openHandles(), 0u);
}

// A host call that is made to fail, its errno value, and the message open() has to turn it into.
struct Refusal {
  Call call;
  int error;
  const char* message;
};

TEST(CallersFileFailures, EachRefusalOfTheHostGivesItsMessage) {
  using namespace message;
  const Refusal refusals[] = {
      {Call::openExisting, ENOENT, kPathNotFound},  // a dangling link: the create finds it
      {Call::openExisting, ENOTDIR, kPathNotFound},
      {Call::openExisting, ENAMETOOLONG, kPathNotFound},
      {Call::openExisting, ELOOP, kPathNotFound},
      {Call::openExisting, EACCES, kPathFileAccessError},
      {Call::openExisting, EPERM, kPathFileAccessError},
      {Call::openExisting, EAGAIN, kPermissionDenied},
      {Call::openExisting, EBUSY, kPermissionDenied},
      {Call::openExisting, ETXTBSY, kPermissionDenied},
      {Call::openExisting, EROFS, kPermissionDenied},
      {Call::openExisting, EISDIR, kPathFileAccessError},
      {Call::openExisting, EMFILE, kPathFileAccessError},
      {Call::openExisting, ENFILE, kPathFileAccessError},
      {Call::openExisting, ENXIO, kPathFileAccessError},
      {Call::openExisting, EIO, kDeviceIoError},
      {Call::openExisting, ENOMEDIUM, kDiskNotReady},
      {Call::openExisting, EMEDIUMTYPE, kDiskMediaError},
      {Call::openExisting, ENOMEM, kOutOfMemory},
      {Call::createEmpty, ENOSPC, kTooManyFiles},
      {Call::createEmpty, EDQUOT, kTooManyFiles},
      {Call::createEmpty, EACCES, kPathFileAccessError},
      {Call::createEmpty, EROFS, kPermissionDenied},
      {Call::createEmpty, ENOENT, kPathNotFound},
      {Call::createEmpty, EIO, kDeviceIoError},
      {Call::createEmpty, ENOMEDIUM, kDiskNotReady},
      {Call::kindOf, EIO, kDeviceIoError},
      {Call::length, EIO, kDeviceIoError},
      {Call::length, EOVERFLOW, kPathFileAccessError},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(std::to_string(static_cast<int>(refusal.call)) + " " +
                 std::strerror(refusal.error));
    FakeFileSystem fileSystem;
    if (refusal.call != Call::createEmpty) fileSystem.callers().bytes = callerLog(2);
    fileSystem.fail(refusal.call, refusal.error);
    CallersFile callers(fileSystem);

    const std::uint32_t address =
        refusal.call == Call::length ? site::kFileLength : site::kFileOpen;
    expectFailure([&] { callers.open(); }, refusal.message, address, callersReason(refusal.error));
    EXPECT_FALSE(callers.isOpen());
    EXPECT_EQ(fileSystem.openHandles(), 0u);
  }
}

TEST(CallersFileFailures, EachRefusalOfAReadGivesItsMessage) {
  using namespace message;
  const std::pair<int, const char*> refusals[] = {
      {EAGAIN, kPermissionDenied},    {EBUSY, kPermissionDenied},     {EBADF, kPathFileAccessError},
      {EACCES, kPathFileAccessError}, {EISDIR, kPathFileAccessError}, {EINVAL, kBadRecordNumber},
      {ESPIPE, kBadRecordNumber},     {EOVERFLOW, kBadRecordNumber},  {EIO, kDeviceIoError},
      {ENOMEDIUM, kDiskNotReady},     {EMEDIUMTYPE, kDiskMediaError},
  };
  for (const auto& [error, message] : refusals) {
    SCOPED_TRACE(std::strerror(error));
    FakeFileSystem fileSystem;
    fileSystem.callers().bytes = callerLog(2);
    CallersFile callers(fileSystem);
    callers.open();
    fileSystem.fail(Call::readAt, error);

    expectFailure([&] { callers.fetch(2); }, message, site::kFileFetch, callersReason(error));
  }
}

TEST(CallersFileFetch, RecordNumbersBelowOneAreBad) {
  FakeFileSystem fileSystem;
  fileSystem.callers().bytes = callerLog(2);
  CallersFile callers(fileSystem);
  callers.open();

  // The lowest value is included because number - 1 would overflow on it: the range has to be
  // checked before an offset is computed.
  for (const RecordNumber number :
       {RecordNumber{0}, RecordNumber{-1}, std::numeric_limits<RecordNumber>::min()}) {
    SCOPED_TRACE(number);
    expectFailure([&] { callers.fetch(number); }, message::kBadRecordNumber, site::kFileFetch);
  }
  // The numbers are refused before the file is touched.
  EXPECT_EQ(fileSystem.calls(Call::readAt), 0);
}

// File offsets are signed 64-bit numbers, so the longest file has 2^63 - 1 bytes and its last
// record, partial, is number 2^57. Every file up to that length is read to its last byte, and
// the numbers past its end (the browser shows up to 22 of them) read as blank records.
TEST(CallersFileFetch, LongestFilesReadToTheirLastByteAndBlankPastIt) {
  constexpr std::uint64_t kLongest = std::numeric_limits<std::int64_t>::max();
  // 2^63 - 1 bytes are 2^57 - 1 whole records and 63 bytes over, and those 63 are record 2^57.
  constexpr RecordNumber kLast = RecordNumber{1} << 57;
  static_assert(CallersFile::kLastRecordNumber == kLast);
  // A file length, the record count it must give, and how many bytes its last record has.
  struct Case {
    std::uint64_t length;
    RecordNumber count;
    std::size_t lastLength;
  };
  // kLongest - 63 is 2^63 - 64, a multiple of 64, so the last record is full; one byte more starts
  // record kLast with a length of 1. The last case is a length beyond any file offset, for which
  // the count stays at kLast.
  const Case cases[] = {
      {kLongest - 127, kLast - 2, 64}, {kLongest - 63, kLast - 1, 64},
      {kLongest - 62, kLast, 1},       {kLongest - 1, kLast, 62},
      {kLongest, kLast, 63},           {std::numeric_limits<std::uint64_t>::max(), kLast, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    FakeFileSystem fileSystem;
    // The last two records' worth of bytes, numbered; NULs before them.
    const std::uint64_t length = std::min(c.length, kLongest);
    // One full record and the last one. As 64 is not a multiple of 26, the last record starts with
    // M where the one before starts with A, so a read at the wrong record shows.
    const std::size_t tail = kRecordLength + c.lastLength;
    std::string bytes;
    for (std::size_t i = 0; i < tail; ++i)
      bytes += static_cast<char>('A' + i % 26);
    fileSystem.callers().bytes = bytes;
    // The hole makes up the rest of the length, so a file of nearly 2^63 bytes keeps at most 128
    // in memory.
    fileSystem.callers().hole = length - tail;
    if (c.length > kLongest) fileSystem.callers().hole = c.length - tail;  // reported, unreadable
    CallersFile callers(fileSystem);

    callers.open();
    EXPECT_EQ(callers.recordCount(), c.count);
    for (RecordNumber number = c.count + 22; number > c.count; --number) {
      callers.fetch(number);
      ASSERT_EQ(callers.recordText(), kNuls) << number;
      ASSERT_EQ(callers.lastReadLength(), 0u);
    }
    // Bytes beyond the largest offset cannot be read, so for this length only the count and the
    // blank records are checked.
    if (c.length > kLongest) continue;
    callers.fetch(c.count);
    EXPECT_EQ(callers.recordText(),
              bytes.substr(kRecordLength) + std::string(kRecordLength - c.lastLength, '\0'));
    EXPECT_EQ(callers.lastReadLength(), c.lastLength);
    callers.fetch(c.count - 1);
    EXPECT_EQ(callers.recordText(), bytes.substr(0, kRecordLength));
    EXPECT_EQ(callers.lastReadLength(), kRecordLength);
    callers.fetch(1);
    // Record 1 lies in the hole, so its text is the same as past the end; only the length of 64
    // shows that it was read.
    EXPECT_EQ(callers.recordText(), kNuls);
    EXPECT_EQ(callers.lastReadLength(), kRecordLength);
  }

  // Numbers beyond any file read as past the end too, without a read.
  FakeFileSystem fileSystem;
  fileSystem.callers().bytes = callerLog(2);
  CallersFile callers(fileSystem);
  callers.open();
  // Record kLast + 1 would start at byte 2^63, just past the largest offset. The second number is
  // more than a block further on, and for the highest one (number - 1) * 64 does not even fit in
  // 64 bits.
  for (const RecordNumber number : {kLast + 1, kLast + CallersFile::kBlockRecords + 1,
                                    std::numeric_limits<RecordNumber>::max()}) {
    callers.fetch(number);
    EXPECT_EQ(callers.recordText(), kNuls);
    EXPECT_LT(callers.lastReadLength(), kRecordLength);
  }
  EXPECT_EQ(fileSystem.calls(Call::readAt), 0);
}

TEST(CallersFileFetch, DescendingScanReadsOneBlockAtATimeInConstantMemory) {
  // With the short record added below, the log has three full blocks and six records more, which
  // is why four reads must do.
  const RecordNumber count = 3 * CallersFile::kBlockRecords + 5;
  FakeFileSystem fileSystem;
  fileSystem.callers().bytes = callerLog(count) + partialRecord(count + 1, 17);
  CallersFile callers(fileSystem);
  callers.open();
  ASSERT_EQ(callers.recordCount(), count + 1);

  callers.fetch(count + 1);
  EXPECT_EQ(callers.lastReadLength(), 17u);
  for (RecordNumber number = count; number >= 1; --number) {
    callers.fetch(number);
    ASSERT_EQ(callers.recordText(), callerRecord(number)) << number;
    ASSERT_EQ(callers.lastReadLength(), kRecordLength);
  }
  EXPECT_EQ(fileSystem.calls(Call::readAt), 4);
  EXPECT_EQ(fileSystem.bytesRead(), fileSystem.callers().bytes.size()) << "each byte read once";

  FakeFileSystem small;
  small.callers().bytes = callerLog(1);
  CallersFile smallCallers(small);
  smallCallers.open();
  // The largest allocation for a single record equals that for the long log, so the buffer's size
  // does not follow the log's.
  EXPECT_EQ(small.largestAllocation(), fileSystem.largestAllocation());
}

TEST(CallersFileFetch, PageOfTheBrowserSeesTheLogAsItIsAfterForgetBuffer) {
  FakeFileSystem fileSystem;
  fileSystem.callers().bytes = callerLog(100);
  CallersFile callers(fileSystem);
  callers.open();
  callers.fetch(100);

  // The host appends two records and a third is rewritten in place.
  fileSystem.callers().bytes += callerRecord(500) + callerRecord(501);
  // Record 50 starts at 49 * 64; it lies in the block already read for record 100.
  fileSystem.callers().bytes.replace(49 * kRecordLength, kRecordLength, callerRecord(777));
  callers.fetch(50);
  EXPECT_EQ(callers.recordText(), callerRecord(50)) << "still the block read before";

  // Until this call record 50 keeps coming from the old block; after it the next fetch has to read
  // again.
  callers.forgetBuffer();
  const int readsBefore = fileSystem.calls(Call::readAt);
  // From 102 down to 80, the 23 lines of one page, which a single read has to cover. Records 101
  // and 102 did not exist at open(), so fetch must go by what the file holds now.
  for (RecordNumber number = 102; number > 102 - 23; --number)
    callers.fetch(number);
  EXPECT_EQ(fileSystem.calls(Call::readAt) - readsBefore, 1);
  callers.fetch(102);
  EXPECT_EQ(callers.recordText(), callerRecord(501));
  callers.fetch(50);
  EXPECT_EQ(callers.recordText(), callerRecord(777));
}

TEST(CallersFileFetch, ShrunkLogReadsWhatIsLeft) {
  FakeFileSystem fileSystem;
  fileSystem.callers().bytes = callerLog(10);
  CallersFile callers(fileSystem);
  callers.open();
  // Leaves 3 * 64 + 32 = 224 bytes of the 640 that were there at open().
  fileSystem.callers().bytes = callerLog(3) + partialRecord(4, 32);

  callers.fetch(10);
  EXPECT_EQ(callers.lastReadLength(), 0u);
  EXPECT_EQ(callers.recordText(), kNuls);
  callers.fetch(4);
  EXPECT_EQ(callers.lastReadLength(), 32u);
  // The 32 bytes still there are kept and the other half is NULs, with nothing left over from an
  // earlier record.
  EXPECT_EQ(callers.recordText(), callerRecord(4).substr(0, 32) + std::string(32, '\0'));
  callers.fetch(3);
  EXPECT_EQ(callers.recordText(), callerRecord(3));
}

TEST(CallersFileFetch, BadSectorFailsOnlyTheRecordsOnIt) {
  FakeFileSystem fileSystem;
  fileSystem.callers().bytes = callerLog(100);
  fileSystem.badBytes(49 * kRecordLength + 10, 49 * kRecordLength + 11);  // inside record 50
  CallersFile callers(fileSystem);
  callers.open();

  // A block read for record 100 takes in record 50 and its bad byte as well, as the log is as long
  // as the one above. The fetch must therefore not fail just because the whole block cannot be
  // read.
  callers.fetch(100);
  EXPECT_EQ(callers.recordText(), callerRecord(100));
  callers.fetch(51);
  EXPECT_EQ(callers.recordText(), callerRecord(51));
  // Here the bad byte belongs to the record asked for, so the error has to reach the caller.
  expectFailure([&] { callers.fetch(50); }, message::kDeviceIoError, site::kFileFetch);
}

}  // namespace
}  // namespace qm
