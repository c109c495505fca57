#pragma once

#include <string>

#include "app/FileSystem.h"
#include "app/MatchReport.h"
#include "app/NamedLog.h"
#include "app/TextSink.h"

namespace qm {

struct FindRequest {
  std::string text;  // matched as it is; empty matches every record
  bool ignoreCase = false;
  bool json = false;
};

struct FindOutcome {
  static constexpr int kFound = 0;
  static constexpr int kNothingFound = 1;
  static constexpr int kTrouble = 2;

  int exitStatus = kNothingFound;
  // With kTrouble: "PATH: REASON" or "write error: REASON".
  std::string error;
};

// The command line's answer to "who uploaded it": every record of the log that holds the text,
// newest first, each with the logon record of the caller's session it belongs to. That is the
// nearest record at or below the match whose first byte is neither a blank nor NUL (the host
// writes a logon record from column 1 and indents the lines of activity under it); a match with
// no such record below it has no logon.
//
// The log is read once, from its end to its start, a block at a time, and the report is written
// as it goes. The matches of a session wait, in memory, for the logon record below them; a
// session with more waiting matches than kWaitingMatches drops them and reads its records once
// more when its logon record comes, so that memory stays the same whatever the log.
FindOutcome findInLog(FileSystem& fileSystem, const NamedLog& log, const FindRequest& request,
                      const ByteForms& forms, TextSink& sink);

inline constexpr std::size_t kWaitingMatches = 1024;

}  // namespace qm
