#include "app/LogonFinder.h"

#include <algorithm>

#include "app/LogScan.h"
#include "app/Logon.h"

namespace qm {
namespace {

// Most sessions are a few records long: the first read looks this far down, one page of the disk.
constexpr RecordNumber kFirstLook = 64;

}  // namespace

SessionStart LogonFinder::sessionOf(RecordNumber number) {
  if (number < 1) return {};
  const RecordNumber nearLowest = std::max<RecordNumber>(1, number - kFirstLook + 1);
  SessionStart start = lookDown(number, nearLowest);
  if (start.kind == SessionStart::Kind::none && nearLowest > 1) {
    if (keptHolds(nearLowest - 1)) {
      keptUpTo_ = std::max(keptUpTo_, number);
      return {SessionStart::Kind::logon, keptLogon_, keptRecord_, 0};
    }
    const RecordNumber lowest = std::max<RecordNumber>(1, number - kLookBack + 1);
    start = lookDown(nearLowest - 1, lowest);
    if (start.kind == SessionStart::Kind::none && lowest > 1) {
      start.kind = SessionStart::Kind::furtherBack;
    }
  }
  if (start.kind == SessionStart::Kind::logon) remember(start.logon, number, start.record);
  return start;
}

void LogonFinder::remember(RecordNumber logon, RecordNumber upTo, std::string_view record) {
  if (logon != keptLogon_ || record != keptRecord_) {
    keptLogon_ = logon;
    keptUpTo_ = upTo;
    keptRecord_ = std::string(record);
    return;
  }
  keptUpTo_ = std::max(keptUpTo_, upTo);
}

SessionStart LogonFinder::lookDown(RecordNumber number, RecordNumber lowest) {
  static const BlockTest logonTest = recordTest(Toward::older, isLogonRecord);
  const ScanOutcome outcome = scanLog(log_, number, lowest, Toward::older, logonTest);
  switch (outcome.kind) {
    case ScanOutcome::Kind::found:
      return {SessionStart::Kind::logon, outcome.record, std::string(outcome.bytes), 0};
    case ScanOutcome::Kind::unreadable:
      return {SessionStart::Kind::unreadable, 0, {}, outcome.error};
    default:
      return {};
  }
}

bool LogonFinder::keptHolds(RecordNumber number) {
  if (keptLogon_ == 0 || number < keptLogon_ || number > keptUpTo_) return false;
  const RecordBlock block = log_.read(keptLogon_, keptLogon_);
  if (!block.failed() && block.record(keptLogon_) == keptRecord_) return true;
  keptLogon_ = 0;
  return false;
}

}  // namespace qm
