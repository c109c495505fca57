#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/CallersFile.h"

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

// Two lines for people, the match and then the logon record of its session, their texts in one
// column behind numbers right-aligned to `numberWidth`:
//
//   match 2161      Uploaded   VSCAN9.EXE     126484 bytes Xmodem 22:29
//   logon 2157 GLORIA KNIGHT         HOUSTON, TX       03-18-87 22:20  2400
//
// Without a logon record the second line is "logon" with "-" for the number and "(none)". A
// match that is itself the logon record is one line, marked as both:
//
//   both   264 CAROL S CARTER        HOUSTON, TX       03-04-87 02:40  9600
//
// A record's text is reported without its fill and a final CR LF (trimmedRecordText).
void appendPeopleLines(std::string& out, const ReportedRecord& match,
                       const std::optional<ReportedRecord>& logon, int numberWidth,
                       const ByteForms& forms);

// One JSON line: {"record":N,"text":"...","logon":{"record":N,"text":"..."}} or "logon":null.
void appendJsonLine(std::string& out, const ReportedRecord& match,
                    const std::optional<ReportedRecord>& logon, const ByteForms& forms);

// The number of decimal digits of `number` (1 or more).
int digitsOf(RecordNumber number);

}  // namespace qm
