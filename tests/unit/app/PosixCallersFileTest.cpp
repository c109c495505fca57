/*
 * Exercises CallersFile through PosixFileSystem on real files: counting and fetching records,
 * creating a missing log, refusing what is not a regular file, and logs of extreme size or depth.
 * The fixture makes a fresh directory current, because the log is found by its bare name. Tests
 * write the log first, then open it and fetch by record number, counted from 1, checking the text
 * and the number of bytes read. What a test builds outside the fixture's directory, or too deep in
 * it, it has to remove itself.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>

#include "CallerLogs.h"
#include "app/CallersFile.h"
#include "app/FileErrors.h"
#include "console/Failure.h"
#include "host/PosixFileSystem.h"

namespace qm {
namespace {

using test::callerLog;
using test::callerRecord;
using test::partialRecord;

// The record text expected when nothing has been read, and also for a record lying in the hole of
// a sparse file.
const std::string kNuls(kRecordLength, '\0');

// Each test runs in a fresh temporary directory, made current; the earlier current directory
// comes back afterwards, even when the test removed the temporary one.
class PosixCallersFile : public ::testing::Test {
protected:
  void SetUp() override {
    // A descriptor, unlike a path, leads back with fchdir whatever has become of the current
    // directory meanwhile.
    previous_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(previous_, 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "quarrymark-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    ASSERT_EQ(::chdir(directory_.c_str()), 0);
  }

  void TearDown() override {
    callers_.close();
    // The process must leave the temporary directory before it is deleted. A failure here is only
    // noted, so the removal still runs.
    EXPECT_EQ(::fchdir(previous_), 0);
    ::close(previous_);
    std::filesystem::remove_all(directory_);
  }

  static void writeCallers(const std::string& bytes) {
    // The temporary stream truncates an older log and closes at the end of the statement, so the
    // bytes are in place before the next open.
    std::ofstream(kCallersFileName, std::ios::binary) << bytes;
  }

  static std::string readCallers() {
    std::ifstream file(kCallersFileName, std::ios::binary);
    // Stream buffer iterators skip no white space and keep NULs, so the result is the file byte
    // for byte.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }

  void expectOpenFails(const char* message) {
    try {
      callers_.open();
      // Reached only when open returns normally; the check below then runs as well.
      ADD_FAILURE() << "no failure, expected \"" << message << "\"";
    } catch (const ProgramFailure& failure) {
      EXPECT_STREQ(failure.what(), message);
      EXPECT_EQ(failure.address(), site::kFileOpen);
    }
    EXPECT_FALSE(callers_.isOpen());
  }

  // Runs `reads`; a failure of the program fails the test with its message.
  static void expectNoFailure(const std::function<void()>& reads) {
    // Catching the failure here lets the test carry on to its own clean-up.
    try {
      reads();
    } catch (const ProgramFailure& failure) {
      ADD_FAILURE() << "failed with \"" << failure.what() << "\"";
    }
  }

  std::filesystem::path directory_;
  PosixFileSystem fileSystem_;
  // Built from fileSystem_, so it must stay declared after it.
  CallersFile callers_{fileSystem_};

private:
  int previous_ = -1;
};

TEST_F(PosixCallersFile, CountsWholeRecordsAPartialLastOneIncluded) {
  // The count is the length divided by 64, rounded up: 64 bytes give 1 record, 65 give 2, and an
  // empty log none.
  const std::pair<std::size_t, RecordNumber> lengths[] = {{0, 0},  {1, 1},   {63, 1}, {64, 1},
                                                          {65, 2}, {100, 2}, {128, 2}};
  for (const auto& [length, count] : lengths) {
    SCOPED_TRACE(length);
    writeCallers(std::string(length, 'x'));
    // Opened again on each pass without a close, so the count must follow the new length. Opening
    // alone leaves the record text blank.
    callers_.open();
    EXPECT_EQ(callers_.recordCount(), count);
    EXPECT_EQ(callers_.recordText(), kNuls);
    EXPECT_EQ(callers_.lastReadLength(), 0u);
  }
}

TEST_F(PosixCallersFile, FetchesByNumberPadsAPartialRecordAndReadsNothingPastTheEnd) {
  // The log is 64 + 36 = 100 bytes, which makes record 2 the partial one.
  writeCallers(callerLog(1) + partialRecord(2, 36));
  callers_.open();

  callers_.fetch(2);
  EXPECT_EQ(callers_.recordText(), callerRecord(2).substr(0, 36) + std::string(28, '\0'));
  EXPECT_EQ(callers_.lastReadLength(), 36u);

  // One past the end is no failure. Coming right after record 2, it also shows that the 36 bytes
  // read before do not linger.
  callers_.fetch(3);
  EXPECT_EQ(callers_.recordText(), kNuls);
  EXPECT_EQ(callers_.lastReadLength(), 0u);

  callers_.fetch(1);
  EXPECT_EQ(callers_.recordText(), callerRecord(1));
  EXPECT_EQ(callers_.lastReadLength(), 64u);
}

TEST_F(PosixCallersFile, MissingLogIsCreatedEmptyAndLeftBehind) {
  // The permissions of a new file depend on the process mask, so it is fixed for the create and
  // put back before anything is checked.
  const mode_t mask = ::umask(022);
  callers_.open();
  callers_.close();
  ::umask(mask);

  struct stat status {};
  ASSERT_EQ(::stat(kCallersFileName, &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(status.st_size, 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  EXPECT_EQ(callers_.recordCount(), 0);
}

TEST_F(PosixCallersFile, ReadOnlyLogIsOpenedForReading) {
  // Permission bits do not stop root, so the read-only case could not arise.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write to any file";
  writeCallers(callerLog(2));
  ASSERT_EQ(::chmod(kCallersFileName, 0444), 0);

  callers_.open();
  callers_.fetch(2);
  EXPECT_EQ(callers_.recordText(), callerRecord(2));
}

TEST_F(PosixCallersFile, DirectoryNamedCallersIsAnAccessError) {
  // Linux lets a directory be opened for reading, so a successful open alone does not prove that
  // the name is a log.
  ASSERT_EQ(::mkdir(kCallersFileName, 0755), 0);
  expectOpenFails(message::kPathFileAccessError);
}

TEST_F(PosixCallersFile, FifoNamedCallersIsRefusedWithoutWaitingForAWriter) {
  ASSERT_EQ(::mkfifo(kCallersFileName, 0644), 0);
  expectOpenFails(message::kPathFileAccessError);

  // Opened alone, reading only or writing only would wait for the other end.
  int error = 0;
  const int reading =
      fileSystem_.openExisting(kCallersFileName, FileSystem::Access::readOnly, error);
  EXPECT_GE(reading, 0);
  // The reading end must be closed first: while it is open, the write-only open below would
  // succeed instead of failing with ENXIO for want of a reader.
  fileSystem_.close(reading);
  EXPECT_EQ(fileSystem_.openExisting(kCallersFileName, FileSystem::Access::writeOnly, error), -1);
  EXPECT_EQ(error, ENXIO);
}

TEST_F(PosixCallersFile, RemovedCurrentDirectoryIsPathNotFound) {
  const std::filesystem::path removed = directory_ / "removed";
  ASSERT_EQ(::mkdir(removed.c_str(), 0755), 0);
  ASSERT_EQ(::chdir(removed.c_str()), 0);
  // Linux allows removing the directory a process stands in; after that no file can be found or
  // created there.
  ASSERT_EQ(::rmdir(removed.c_str()), 0);
  expectOpenFails(message::kPathNotFound);
}

TEST_F(PosixCallersFile, LogOverFourGibibytesKeepsEveryRecord) {
  constexpr std::uint64_t kFourGibibytes = std::uint64_t{1} << 32;
  const std::string tail = "ok";
  {
    const int file = ::open(kCallersFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    const std::string last = callerRecord(999);
    // Writing far past the end leaves a hole that reads as NULs and takes almost no disk space.
    // Offset 2^32 + 64 is the start of record 2^26 + 2.
    ASSERT_EQ(::pwrite(file, last.data(), last.size(), kFourGibibytes + 64), 64);
    ASSERT_EQ(::pwrite(file, tail.data(), tail.size(), kFourGibibytes + 128), 2);
    ::close(file);
  }
  // 2^32 / 64 is 67,108,864 records; two whole ones and the two-byte tail follow the first of the
  // bytes past that boundary, so the last number is 67,108,867.
  const RecordNumber count = kFourGibibytes / 64 + 3;

  callers_.open();
  ASSERT_EQ(callers_.recordCount(), count);
  callers_.fetch(count);
  EXPECT_EQ(callers_.recordText(), tail + std::string(62, '\0'));
  EXPECT_LT(callers_.lastReadLength(), kRecordLength);
  callers_.fetch(count - 1);
  EXPECT_EQ(callers_.recordText(), callerRecord(999));
  callers_.fetch(1);
  EXPECT_EQ(callers_.recordText(), kNuls);
  // A full read length tells a record of real NULs from a fetch past the end, which gives the same
  // text.
  EXPECT_EQ(callers_.lastReadLength(), kRecordLength);
}

// A current directory whose full path is longer than any path the host opens.
TEST_F(PosixCallersFile, LogInADirectoryDeeperThanAnyPathIsRead) {
  const std::string name(200, 'd');
  std::size_t depth = 0;
  // With a PATH_MAX of 4096 this goes 41 levels deep, as 41 * 201 = 8241 is the first length above
  // 8192. Each name stays within the usual limit of 255 bytes.
  for (; depth * (name.size() + 1) <= 2 * PATH_MAX; ++depth) {
    ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
    ASSERT_EQ(::chdir(name.c_str()), 0);
  }
  writeCallers(callerLog(3));

  expectNoFailure([&] {
    callers_.open();
    EXPECT_EQ(callers_.recordCount(), 3);
    callers_.fetch(3);
    EXPECT_EQ(callers_.recordText(), callerRecord(3));
  });
  callers_.close();

  // Too deep for a removal by full path: back up one level at a time.
  EXPECT_EQ(::unlink(kCallersFileName), 0);
  for (; depth > 0; --depth) {
    ASSERT_EQ(::chdir(".."), 0);
    // A directory is removed from its parent, and the loop ends back in the fixture's directory.
    ASSERT_EQ(::rmdir(name.c_str()), 0);
  }
}

// The longest file a 64-bit offset allows, 2^63 - 1 bytes, made sparse on a file system that
// takes it (tmpfs does): its last record, partial, and the numbers past it read as they should.
TEST_F(PosixCallersFile, LongestPossibleLogReadsToItsLastByte) {
  std::string pattern = "/dev/shm/quarrymark-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
  const std::filesystem::path shm = pattern;
  ASSERT_EQ(::chdir(shm.c_str()), 0);
  constexpr off_t kLongest = std::numeric_limits<off_t>::max();
  const int file = ::open(kCallersFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  const bool sized = ::ftruncate(file, kLongest) == 0;
  // The tail is 64 + 63 = 127 bytes and starts at 2^63 - 128, a multiple of 64. So record 2^57 - 1
  // is whole and record 2^57 is one byte short.
  const std::string tail = callerRecord(7) + std::string(63, 'z');
  const bool written = sized && ::pwrite(file, tail.data(), tail.size(),
                                         kLongest - static_cast<off_t>(tail.size())) ==
                                    static_cast<ssize_t>(tail.size());
  ::close(file);
  if (sized && written) {
    // 2^63 - 1 bytes divided by 64 and rounded up. Adding 63 before dividing would overflow a
    // signed 64-bit length.
    const RecordNumber last = RecordNumber{1} << 57;
    expectNoFailure([&] {
      callers_.open();
      EXPECT_EQ(callers_.recordCount(), last);
      // Record 2^57 + 1 would start at byte 2^63, which a signed 64-bit offset cannot hold; these
      // fetches must still read nothing and not fail.
      for (RecordNumber number = last + 22; number > last; --number) {
        callers_.fetch(number);
        EXPECT_EQ(callers_.lastReadLength(), 0u) << number;
      }
      callers_.fetch(last);
      EXPECT_EQ(callers_.recordText(), std::string(63, 'z') + '\0');
      EXPECT_LT(callers_.lastReadLength(), kRecordLength);
      callers_.fetch(last - 1);
      EXPECT_EQ(callers_.recordText(), callerRecord(7));
    });
    callers_.close();
  }
  ::unlink(kCallersFileName);
  EXPECT_EQ(::chdir(directory_.c_str()), 0);
  std::filesystem::remove(shm);
  // Skipping returns from the test, so it waits until the file and the directory in /dev/shm are
  // gone.
  if (!sized) GTEST_SKIP() << "/dev/shm takes no file of 2^63 - 1 bytes";
  EXPECT_TRUE(written);
}

TEST_F(PosixCallersFile, LogIsNeverChanged) {
  const std::string log = callerLog(5) + partialRecord(6, 20);
  writeCallers(log);
  // Times long past make a later write show in the modification time. The change time cannot be
  // set this way; the system stamps it, so it also reveals a change of mode or a restored time.
  const timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 123'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, kCallersFileName, past, 0), 0);
  struct stat before {};
  ASSERT_EQ(::stat(kCallersFileName, &before), 0);

  for (int round = 0; round < 2; ++round) {
    callers_.open();
    // The log holds 5 whole records and a partial one, so each round fetches 7 down to 1,
    // beginning past the end.
    for (RecordNumber number = callers_.recordCount() + 1; number >= 1; --number) {
      callers_.fetch(number);
    }
  }
  callers_.close();

  struct stat after {};
  // Taken before readCallers opens the file. The access time is not compared, since reading may
  // move it.
  ASSERT_EQ(::stat(kCallersFileName, &after), 0);
  EXPECT_EQ(readCallers(), log);
  EXPECT_EQ(after.st_size, before.st_size);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
}

}  // namespace
}  // namespace qm
