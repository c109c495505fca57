#include "app/MatchReport.h"

#include <cstdio>

#include "app/RecordText.h"
#include "codec/ControlCharacters.h"
#include "codec/Cp437.h"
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

void appendText(std::string& out, std::string_view bytes, const std::array<std::string, 256>& form,
                const std::array<bool, 256>& asItself) {
  const std::string_view text = trimmedRecordText(bytes);
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(text[at]);
    if (asItself[byte]) continue;
    out.append(text.substr(copied, at - copied));
    out += form[byte];
    copied = at + 1;
  }
  out.append(text.substr(copied));
}

// Number 42 in width 5 gets three blanks before it; a number wider than the column is written
// whole.
void appendNumber(std::string& out, RecordNumber number, int width) {
  const std::string digits = std::to_string(number);
  const auto columns = static_cast<std::size_t>(width);
  if (digits.size() < columns) out.append(columns - digits.size(), ' ');
  out += digits;
}

// Leaves the object open, without its closing brace, so that the match can take the logon as a
// further member.
void appendJsonRecord(std::string& out, const ReportedRecord& record, const ByteForms& forms) {
  out += "{\"record\":";
  out += std::to_string(record.number);
  out += R"(,"text":")";
  appendText(out, record.bytes, forms.json, forms.jsonAsItself);
  out += "\"";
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

void appendPeopleLines(std::string& out, const ReportedRecord& match,
                       const std::optional<ReportedRecord>& logon, int numberWidth,
                       const ByteForms& forms) {
  const bool itsOwnLogon = logon && logon->number == match.number;
  out += itsOwnLogon ? "both  " : "match ";
  appendNumber(out, match.number, numberWidth);
  out += ' ';
  appendText(out, match.bytes, forms.people, forms.peopleAsItself);
  out += '\n';
  if (itsOwnLogon) return;
  out += "logon ";
  if (logon) {
    appendNumber(out, logon->number, numberWidth);
    out += ' ';
    appendText(out, logon->bytes, forms.people, forms.peopleAsItself);
  } else {
    out.append(static_cast<std::size_t>(numberWidth - 1), ' ');
    out += "- (none)";
  }
  out += '\n';
}

void appendJsonLine(std::string& out, const ReportedRecord& match,
                    const std::optional<ReportedRecord>& logon, const ByteForms& forms) {
  appendJsonRecord(out, match, forms);
  out += ",\"logon\":";
  if (logon) {
    appendJsonRecord(out, *logon, forms);
    out += '}';
  } else {
    out += "null";
  }
  out += "}\n";
}

int digitsOf(RecordNumber number) {
  int digits = 1;
  // 2161 is divided three times, which gives 4; 0 skips the loop and counts as one digit.
  for (; number >= 10; number /= 10)
    ++digits;
  return digits;
}

}  // namespace qm
