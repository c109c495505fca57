#pragma once

#include <functional>
#include <string_view>

#include "app/LogRecord.h"
#include "app/RecordReader.h"
#include "app/ViewedLog.h"

namespace qm {

// Which way a scan of the log goes: towards record 1 or towards the newest record.
enum class Toward { older, newer };

struct ScanOutcome {
  enum class Kind {
    found,       // `record` is the nearest record the test picked
    none,        // none up to the limit
    stopped,     // the scan was stopped before it reached the limit, at `record`
    unreadable,  // a read failed with `error`, at `record`
  };

  Kind kind = Kind::none;
  RecordNumber record = 0;
  int error = 0;
  std::string_view bytes;  // of the record found, until the log's next read
};

// The nearest record of records `low` to `high` of `block` that the test picks (the highest
// going older, the lowest going newer), or 0 when it picks none.
using BlockTest =
    std::function<RecordNumber(const RecordBlock& block, RecordNumber low, RecordNumber high)>;
// Asked after each block with the last record looked at: true stops the scan there.
using ScanStop = std::function<bool(RecordNumber reached)>;

// Looks through the log from record `from` to record `limit` (both included, `limit` at or below
// `from` going older, at or above it going newer), a block at a time, for the first record the
// test picks.
ScanOutcome scanLog(ViewedLog& log, RecordNumber from, RecordNumber limit, Toward toward,
                    const BlockTest& test, const ScanStop& stop = {});

// A test that picks records one at a time: `picks(record bytes)`.
BlockTest recordTest(Toward toward, std::function<bool(std::string_view record)> picks);

}  // namespace qm
