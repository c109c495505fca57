#include "app/AnswerReport.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/Logon.h"
#include "app/RecordText.h"
#include "codec/ControlCharacters.h"
#include "codec/Cp437.h"
#include "codec/OutsideText.h"
#include "codec/Utf8.h"

namespace qm {
namespace {

std::string peopleForm(bool utf8, std::uint8_t byte) {
  if (utf8) return utf8Of(cp437::toUnicode(byte));
  if (byte == 0) return " ";
  if (isAsciiControl(byte)) return "?";
  if (byte < 0x80) return std::string(1, static_cast<char>(byte));
  return std::string(1, cp437::narrowGlyph(byte).ascii);
}

std::string jsonForm(std::uint8_t byte) {
  if (byte == '"') return R"(\")";
  if (byte == '\\') return R"(\\)";
  if (isAsciiControl(byte)) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", byte);
    return escape;
  }
  if (byte < 0x80) return std::string(1, static_cast<char>(byte));
  return utf8Of(cp437::toUnicode(byte));
}

// How far from `at` the bytes are printable ASCII (32-126), looked at 8 at a time: such bytes are
// their own form for people, and in JSON but for the quote and the backslash (`json`).
std::size_t printableFrom(std::string_view bytes, std::size_t at, bool json) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  const auto hasZeroByte = [](std::uint64_t word) {
    return ((word - kOnes) & ~word & kHighs) != 0;
  };
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    const bool belowBlank = ((word - kOnes * 0x20) & ~word & kHighs) != 0;
    const bool aboveTilde = (((word + kOnes * 1) | word) & kHighs) != 0;
    if (belowBlank || aboveTilde) break;
    if (json && (hasZeroByte(word ^ (kOnes * '"')) || hasZeroByte(word ^ (kOnes * '\\')))) break;
  }
  return at;
}

// `bytes` in the forms given, each byte written as its form, runs of bytes that are their own
// form copied at once.
void appendBytes(std::string& out, std::string_view bytes, const std::array<std::string, 256>& form,
                 const std::array<bool, 256>& asItself, bool json) {
  std::size_t copied = 0;
  for (std::size_t at = 0;;) {
    at = printableFrom(bytes, at, json);
    while (at < bytes.size() && asItself[static_cast<std::uint8_t>(bytes[at])])
      ++at;
    if (at == bytes.size()) break;
    out.append(bytes.substr(copied, at - copied));
    out += form[static_cast<std::uint8_t>(bytes[at])];
    copied = ++at;
  }
  out.append(bytes.substr(copied));
}

void appendPeopleText(std::string& out, const ReportForm& form, std::string_view record) {
  appendBytes(out, trimmedRecordText(record), form.forms->people, form.forms->peopleAsItself,
              false);
}

void appendJsonString(std::string& out, const ReportForm& form, std::string_view bytes) {
  out += '"';
  appendBytes(out, bytes, form.forms->json, form.forms->jsonAsItself, true);
  out += '"';
}

void appendNumber(std::string& out, RecordNumber number, int width) {
  char digits[24];
  char* start = std::end(digits);
  auto value = static_cast<std::uint64_t>(number);
  do {
    *--start = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  const auto length = static_cast<std::size_t>(std::end(digits) - start);
  const auto columns = static_cast<std::size_t>(width);
  if (length < columns) out.append(columns - length, ' ');
  out.append(start, length);
}

// One line for people: the prefix, the label, the record's number and its text.
void appendPeopleLine(std::string& out, const ReportForm& form, std::string_view label,
                      const ReportedRecord& record) {
  out += form.linePrefix;
  out += label;
  appendNumber(out, record.number, form.numberWidth);
  out += ' ';
  appendPeopleText(out, form, record.bytes);
  out += '\n';
}

// The line of a session's logon record, or "logon    - (none)" without one.
void appendLogonLine(std::string& out, const ReportForm& form,
                     const std::optional<ReportedRecord>& logon) {
  if (logon) return appendPeopleLine(out, form, "logon ", *logon);
  out += form.linePrefix;
  out += "logon ";
  out.append(static_cast<std::size_t>(form.numberWidth - 1), ' ');
  out += "- (none)\n";
}

void appendJsonLog(std::string& out, const ReportForm& form) {
  out += R"({"log":")";
  out += escapedForJson(form.logName);
  out += '"';
}

void appendJsonRecordFields(std::string& out, const ReportForm& form,
                            const ReportedRecord& record) {
  out += R"("record":)";
  out += std::to_string(record.number);
  out += R"(,"text":)";
  appendJsonString(out, form, trimmedRecordText(record.bytes));
}

// The logon object: the record, and what it says of the call.
void appendJsonLogon(std::string& out, const ReportForm& form,
                     const std::optional<ReportedRecord>& logon) {
  if (!logon) {
    out += "null";
    return;
  }
  out += '{';
  appendJsonRecordFields(out, form, *logon);
  const LogonFacts facts = readLogon(logon->bytes);
  out += R"(,"name":)";
  appendJsonString(out, form, facts.name);
  if (facts.date) out += R"(,"date":")" + facts.date->iso() + '"';
  if (facts.time) out += R"(,"time":")" + facts.time->text() + '"';
  out += '}';
}

}  // namespace

ByteForms makeByteForms(bool utf8) {
  ByteForms forms;
  for (std::size_t byte = 0; byte < 256; ++byte) {
    forms.people[byte] = peopleForm(utf8, static_cast<std::uint8_t>(byte));
    forms.json[byte] = jsonForm(static_cast<std::uint8_t>(byte));
    const std::string itself(1, static_cast<char>(byte));
    forms.peopleAsItself[byte] = forms.people[byte] == itself;
    forms.jsonAsItself[byte] = forms.json[byte] == itself;
  }
  return forms;
}

void appendMatch(std::string& out, const ReportForm& form, const ReportedRecord& match,
                 const std::optional<ReportedRecord>& logon) {
  if (form.json) {
    appendJsonLog(out, form);
    out += ',';
    appendJsonRecordFields(out, form, match);
    out += R"(,"logon":)";
    appendJsonLogon(out, form, logon);
    out += "}\n";
    return;
  }
  if (logon && logon->number == match.number) {
    appendPeopleLine(out, form, "both  ", match);
    return;
  }
  appendPeopleLine(out, form, "match ", match);
  appendLogonLine(out, form, logon);
}

void appendSessionHead(std::string& out, const ReportForm& form,
                       const std::optional<ReportedRecord>& logon, bool logonWrittenFirst,
                       bool afterAnother) {
  if (form.json) {
    appendJsonLog(out, form);
    out += R"(,"logon":)";
    appendJsonLogon(out, form, logon);
    out += R"(,"records":[)";
    return;
  }
  if (afterAnother) out += '\n';
  if (logonWrittenFirst) return;
  appendLogonLine(out, form, logon);
}

void appendSessionRecord(std::string& out, const ReportForm& form, const ReportedRecord& record,
                         bool isLogon, bool isMatch, bool firstOfSession) {
  if (form.json) {
    if (!firstOfSession) out += ',';
    out += '{';
    appendJsonRecordFields(out, form, record);
    out += isMatch ? R"(,"match":true})" : R"(,"match":false})";
    return;
  }
  const std::string_view label =
      isLogon ? (isMatch ? "both  " : "logon ") : (isMatch ? "match " : "      ");
  appendPeopleLine(out, form, label, record);
}

void appendSessionEnd(std::string& out, const ReportForm& form) {
  if (form.json) out += "]}\n";
}

void appendCount(std::string& out, const ReportForm& form, std::int64_t count) {
  out += form.linePrefix;
  out += std::to_string(count);
  out += '\n';
}

}  // namespace qm
