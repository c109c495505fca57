#pragma once

#include <string>
#include <string_view>

#include "app/LogRecord.h"
#include "app/RecordReader.h"
#include "app/ViewedLog.h"

namespace qm {

// Where a record's session begins, as far as the viewer looks for it.
struct SessionStart {
  enum class Kind {
    logon,        // `logon` is the logon record of the session
    none,         // no logon record at or below the record: the records before the first logon
    furtherBack,  // none within `LogonFinder::kLookBack` records: the logon lies further down
    unreadable,   // a read failed with `error`
  };

  Kind kind = Kind::none;
  RecordNumber logon = 0;
  std::string record;  // the logon record's bytes
  int error = 0;
};

// The logon record of a record's session, for the viewer's status line at every record: the
// nearest logon record (isLogonRecord) at or below it. The look-back is bounded, so that a key
// costs the same on a log of any size and shape (a hole of millions of NUL records, say): past
// kLookBack records down it says the logon lies further back. What was found is kept, so that a
// session longer than a read is not looked through again at each record, and so is a logon that
// a longer scan found (`l`); it is used again only while the logon record still reads the same.
class LogonFinder {
public:
  static constexpr RecordNumber kLookBack = RecordReader::kBlockRecords;

  explicit LogonFinder(ViewedLog& log) : log_(log) {}

  SessionStart sessionOf(RecordNumber number);
  // The records from `logon`, a logon record holding `record`, up to `upTo` are its session.
  void remember(RecordNumber logon, RecordNumber upTo, std::string_view record);

private:
  // Records `lowest` to `number` read and looked through from `number` down; none found is
  // Kind::none with `logon` 0.
  SessionStart lookDown(RecordNumber number, RecordNumber lowest);
  // Whether the kept session holds `number` and its logon record still reads the same.
  bool keptHolds(RecordNumber number);

  ViewedLog& log_;
  RecordNumber keptLogon_ = 0;  // 0: nothing kept
  RecordNumber keptUpTo_ = 0;
  std::string keptRecord_;
};

}  // namespace qm
