#pragma once

#include <string>

#include "app/AnswerOutcome.h"
#include "app/FileSystem.h"
#include "app/MatchReport.h"
#include "app/NamedLog.h"
#include "app/TextSink.h"

namespace qm {

struct FindRequest {
  std::string text;  // matched as it is; empty matches every record
  bool ignoreCase = false;
  bool json = false;
  // Each answer written as soon as it is whole (for a person watching), rather than in pieces.
  bool eager = false;
};

// The answer of --find, "who uploaded it": every record of the log that holds the text,
// newest first, each with the logon record of the caller's session it belongs to. That is the
// nearest record at or below the match whose first byte is neither a blank nor NUL (the host
// writes a logon record from column 1 and indents the lines of activity under it); a match with
// no such record below it has no logon.
//
// The log is read once, from its end to its start, a block at a time, and the report is written
// as it goes. The matches of a session wait, in memory, for the logon record below them; when
// more than kWaitingMatches wait, their logon record is looked for below them at once, and the
// session's matches are reported as they are met, so that memory stays the same whatever the
// log. A log whose length reads 0 is read from its start instead, to its end (the system's
// generated files hold bytes all the same), its matches kept until the end.
//
// Nothing found is lost: after a failure (a read error, a log that shrank under the reading, a
// write error) what was found before it is reported, the matches still waiting without their
// logon record, and the outcome is trouble with the reason.
AnswerOutcome findInLog(FileSystem& fileSystem, const NamedLog& log, const FindRequest& request,
                        const ByteForms& forms, TextSink& sink);

inline constexpr std::size_t kWaitingMatches = 1024;

}  // namespace qm
