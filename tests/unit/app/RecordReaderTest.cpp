#include "app/RecordReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "CallerLogs.h"
#include "FakeFileSystem.h"

namespace qm {
namespace {

using test::callerLog;
using test::FakeFileSystem;
using test::partialRecord;
using Call = FakeFileSystem::Call;
using Access = FileSystem::Access;

constexpr RecordNumber kBlock = RecordReader::kBlockRecords;
constexpr RecordNumber kMaxNumber = std::numeric_limits<RecordNumber>::max();
// The last record of the longest file there can be.
constexpr RecordNumber kLastNumber = recordsIn(kLongestFile);

// A log of two blocks and a bit, its last record partial.
const RecordNumber kWholeRecords = 2 * kBlock + 9;
const std::string kLog = callerLog(kWholeRecords) + partialRecord(kWholeRecords + 1, 20);
const RecordNumber kRecords = kWholeRecords + 1;

struct Log {
  FakeFileSystem files;
  int handle = -1;

  explicit Log(const std::string& bytes) {
    files.callers().bytes = bytes;
    int error = 0;
    handle = files.openExisting(FakeFileSystem::callersPath(), Access::readOnly, error);
  }
};

enum class Way { records, backwards, forwards };

struct ReadCase {
  const char* what;
  Way way;
  RecordNumber from;  // first for records and forwards, last for backwards
  RecordNumber to;    // last for records, lowest for backwards
  std::uint64_t end;
  RecordNumber first;  // what the block holds: its first record, bytes and reads made
  std::size_t bytes;
  int reads;
};

RecordBlock readThe(RecordReader& reader, int handle, const ReadCase& c) {
  switch (c.way) {
    case Way::records:
      return reader.read(handle, c.from, c.to, c.end);
    case Way::backwards:
      return reader.readEndingAt(handle, c.from, c.to, c.end);
    case Way::forwards:
      return reader.readStartingAt(handle, c.from, c.end);
  }
  return {};
}

TEST(RecordReader, ReadsTheBlockAskedForAnyWayAndAsMuchAsTheFileHas) {
  constexpr std::uint64_t kAll = kLongestFile;
  constexpr auto kBlockBytes = RecordReader::kBlockBytes;
  const std::size_t size = kLog.size();
  const ReadCase cases[] = {
      {"records 3 to 5", Way::records, 3, 5, kAll, 3, 3 * kRecordLength, 1},
      {"more than a block asked: one block", Way::records, 1, 3 * kBlock, kAll, 1, kBlockBytes, 1},
      {"backwards from the last, partial", Way::backwards, kRecords, 1, kAll, kRecords - kBlock + 1,
       kBlockBytes - kRecordLength + 20, 1},
      {"backwards near the start", Way::backwards, 10, 1, kAll, 1, 10 * kRecordLength, 1},
      {"backwards, not below the lowest", Way::backwards, 100, 95, kAll, 95, 6 * kRecordLength, 1},
      {"forwards from the start", Way::forwards, 1, 0, kAll, 1, kBlockBytes, 1},
      {"forwards into the end", Way::forwards, 2 * kBlock + 1, 0, kAll, 2 * kBlock + 1,
       size - 2 * kBlockBytes, 1},
      {"forwards past the end: a read that finds nothing", Way::forwards, kRecords + 1, 0, kAll,
       kRecords + 1, 0, 1},
      {"up to a known end, inside a record", Way::forwards, 1, 0, 3 * kRecordLength + 5, 1,
       3 * kRecordLength + 5, 1},
      {"from a known end on: nothing read", Way::forwards, 4, 0, 3 * kRecordLength, 4, 0, 0},
      {"past the longest file: nothing read", Way::forwards, kLastNumber + 1, 0, kAll,
       kLastNumber + 1, 0, 0},
      {"the highest number, forwards", Way::forwards, kMaxNumber, 0, kAll, kMaxNumber, 0, 0},
      {"backwards below the lowest: nothing", Way::backwards, 4, 5, kAll, 5, 0, 0},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Log log(kLog);
    RecordReader reader(log.files);
    const RecordBlock block = readThe(reader, log.handle, c);
    EXPECT_FALSE(block.failed()) << block.error;
    EXPECT_EQ(block.first, c.first);
    ASSERT_EQ(block.bytes.size(), c.bytes);
    EXPECT_EQ(block.bytes,
              std::string_view(kLog).substr(c.bytes == 0 ? 0 : offsetOfRecord(c.first), c.bytes));
    EXPECT_EQ(log.files.calls(Call::readAt), c.reads);
  }
}

TEST(RecordReader, GivesEachRecordAsReadAndThePartialOneCompletedWithNuls) {
  Log log(kLog);
  RecordReader reader(log.files);
  const RecordBlock block = reader.readEndingAt(log.handle, kRecords + 5);
  ASSERT_EQ(block.count(), kBlock - 5);
  EXPECT_EQ(block.record(kRecords), partialRecord(kRecords, 20));
  EXPECT_EQ(block.record(kWholeRecords), test::callerRecord(kWholeRecords));
  EXPECT_EQ(block.record(block.first), test::callerRecord(block.first));
  for (const RecordNumber outside : {block.first - 1, kRecords + 1, kMaxNumber}) {
    EXPECT_TRUE(block.record(outside).empty()) << outside;
  }
  const std::string_view whole = block.wholeRecords();
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(block.count()) * kRecordLength);
  EXPECT_EQ(whole.substr(whole.size() - kRecordLength),
            partialRecord(kRecords, 20) + std::string(kRecordLength - 20, '\0'));
}

TEST(RecordReader, ReportsTheSystemsErrorAndNeverThrows) {
  {
    Log log(kLog);
    RecordReader reader(log.files);
    log.files.badBytes(offsetOfRecord(50), offsetOfRecord(50) + 1);
    const RecordBlock block = reader.readEndingAt(log.handle, 60);
    EXPECT_EQ(block.error, EIO);
    EXPECT_TRUE(block.bytes.empty());
    const RecordBlock after = reader.readEndingAt(log.handle, 49);
    EXPECT_FALSE(after.failed()) << "a failed read leaves the next one whole";
    EXPECT_EQ(after.count(), 49);
  }
  {
    Log log(kLog);
    RecordReader reader(log.files);
    EXPECT_EQ(reader.read(log.handle + 1, 1, 1).error, EBADF);
    EXPECT_EQ(reader.read(log.handle, 0, 1).error, EINVAL);
    EXPECT_EQ(reader.read(log.handle, -1, 1).error, EINVAL);
  }
  {
    Log log(kLog);
    log.files.failAllocation();
    RecordReader reader(log.files);
    EXPECT_FALSE(reader.hasBuffer());
    EXPECT_EQ(reader.readStartingAt(log.handle, 1).error, ENOMEM);
    EXPECT_EQ(log.files.calls(Call::readAt), 0);
  }
}

TEST(RecordReader, ReadsIntoOneAlignedBufferOfABlock) {
  Log log(kLog);
  RecordReader reader(log.files);
  const RecordBlock first = reader.readStartingAt(log.handle, 1);
  const RecordBlock second = reader.readStartingAt(log.handle, kBlock + 1);
  EXPECT_EQ(first.bytes.data(), second.bytes.data()) << "one buffer";
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second.bytes.data()) % 64, 0u);
  EXPECT_LE(log.files.largestAllocation(), RecordReader::kBlockBytes + 64);
}

}  // namespace
}  // namespace qm
