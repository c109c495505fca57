#include "app/LogScan.h"

#include <algorithm>
#include <utility>

namespace qm {

namespace {

// The first read of a scan: most of what the viewer looks for lies a few records away.
constexpr RecordNumber kFirstRead = 64;
constexpr RecordNumber kReadGrowth = 4;

}  // namespace

ScanOutcome scanLog(ViewedLog& log, RecordNumber from, RecordNumber limit, Toward toward,
                    const BlockTest& test, const ScanStop& stop) {
  const bool older = toward == Toward::older;
  RecordNumber next = from;
  // Each read is larger than the one before, up to a block, so that a scan that ends near its
  // start costs little and a long one the fewest system calls.
  RecordNumber reading = kFirstRead;
  while (older ? next >= limit : next <= limit) {
    const RecordNumber asked =
        older ? std::min(reading, next - limit + 1) : std::min(reading, limit - next + 1);
    const RecordBlock block =
        older ? log.read(next - asked + 1, next) : log.read(next, next + asked - 1);
    if (block.failed()) return {ScanOutcome::Kind::unreadable, next, block.error, {}};
    const RecordNumber read = block.count();
    if (read == 0) break;  // the log ends before `next`
    const RecordNumber low = older ? block.first : next;
    const RecordNumber high = std::min(older ? next : limit, block.first + read - 1);
    if (const RecordNumber found = test(block, low, high); found != 0) {
      return {ScanOutcome::Kind::found, found, 0, block.record(found)};
    }
    const RecordNumber reached = older ? low : high;
    if (reached == limit) break;
    // A short block going newer: the log ends there.
    if (!older && read < asked) break;
    if (stop && stop(reached)) return {ScanOutcome::Kind::stopped, reached, 0, {}};
    next = older ? reached - 1 : reached + 1;
    reading = std::min(reading * kReadGrowth, RecordReader::kBlockRecords);
  }
  return {};
}

BlockTest recordTest(Toward toward, std::function<bool(std::string_view record)> picks) {
  return [toward, picks = std::move(picks)](const RecordBlock& block, RecordNumber low,
                                            RecordNumber high) -> RecordNumber {
    if (toward == Toward::older) {
      for (RecordNumber at = high; at >= low; --at) {
        if (picks(block.record(at))) return at;
      }
    } else {
      for (RecordNumber at = low; at <= high; ++at) {
        if (picks(block.record(at))) return at;
      }
    }
    return 0;
  };
}

}  // namespace qm
