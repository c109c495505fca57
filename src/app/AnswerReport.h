#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/LogRecord.h"

namespace qm {

// How each byte of a record, in code page 437 as the host wrote it, is written out. No form of a
// byte is a control character.
struct ByteForms {
  // For people: in UTF-8 the code page's glyph of every byte; otherwise bytes 32-126 as
  // themselves, NUL as a blank, the other control bytes as '?' and bytes 128-255 as the closest
  // ASCII character.
  std::array<std::string, 256> people;
  // Inside a JSON string: bytes 32-126 as themselves (the quote and the backslash escaped),
  // 0-31 and 127 as \u escapes of their value, 128-255 as their code page character in UTF-8.
  std::array<std::string, 256> json;
  // Whether a byte's form is the byte itself, so that runs of such bytes are copied at once.
  std::array<bool, 256> peopleAsItself{};
  std::array<bool, 256> jsonAsItself{};
};

ByteForms makeByteForms(bool utf8);

// A record named in a report: its number and its bytes (64, fewer for a partial last record).
struct ReportedRecord {
  RecordNumber number = 0;
  std::string_view bytes;
};

// How the answer of one log is written: for people, or as JSON Lines. A record's text is its
// bytes without their fill and a final CR LF (trimmedRecordText), each byte in its form.
struct ReportForm {
  const ByteForms* forms = nullptr;
  bool json = false;
  // The log as it was given (standard input as NamedLog::kStandardInputName), which every JSON
  // object names.
  std::string logName;
  // Before every line for people ("PATH:", escaped) when several logs are answered; else empty.
  std::string linePrefix;
  // The width record numbers are right-aligned to: that of the log's highest.
  int numberWidth = 1;
};

// A match and the logon record of its session. For people two lines, their texts in one column:
//
//   match 2161      Uploaded   VSCAN9.EXE     126484 bytes Xmodem 22:29
//   logon 2157 GLORIA KNIGHT         HOUSTON, TX       03-18-87 22:20  2400
//
// without a logon record "logon    - (none)"; a match that is itself the logon record is one
// line, marked as both:
//
//   both   264 CAROL S CARTER        HOUSTON, TX       03-04-87 02:40  9600
//
// As JSON, one object: {"log","record","text","logon":{"record","text","name","date","time"}},
// "logon":null without one, "date" and "time" left out where the logon record has none.
void appendMatch(std::string& out, const ReportForm& form, const ReportedRecord& match,
                 const std::optional<ReportedRecord>& logon);

// A session is written a part at a time: its head, its records in the order of the log, its end.
// For people its records one a line behind their numbers, the logon record marked "logon", a
// record holding the text to find "match", a logon record holding it "both"; a blank line
// before a session that follows another. A session whose first record written is not its logon
// record (the records before a log's first logon record, the newest records of a session
// followed) is headed by its logon record's line, or "logon    - (none)". As JSON, one object:
// {"log","logon":{...}|null,"records":[{"record","text","match"}...]}.
void appendSessionHead(std::string& out, const ReportForm& form,
                       const std::optional<ReportedRecord>& logon, bool logonWrittenFirst,
                       bool afterAnother);
void appendSessionRecord(std::string& out, const ReportForm& form, const ReportedRecord& record,
                         bool isLogon, bool isMatch, bool firstOfSession);
void appendSessionEnd(std::string& out, const ReportForm& form);

// The number of matches or of sessions: "N", or "PATH:N" when several logs are answered.
void appendCount(std::string& out, const ReportForm& form, std::int64_t count);

}  // namespace qm
