#include "app/ViewScreen.h"

#include <algorithm>
#include <cstddef>

#include "app/Logon.h"

namespace qm {
namespace {

constexpr std::uint8_t kSeparator = 179;  // the vertical line of code page 437
constexpr std::string_view kEllipsis = "...";

std::string separator() {
  return std::string(" ") + static_cast<char>(kSeparator) + " ";
}

std::string numberText(RecordNumber number, int width) {
  std::string text = std::to_string(number);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

// The record's bytes as drawn: without a final CR LF.
std::string_view drawnBytes(std::string_view bytes) {
  if (bytes.size() == kRecordLength && bytes.ends_with("\r\n")) {
    return bytes.substr(0, kRecordLength - 2);
  }
  return bytes;
}

// A path as the status row shows it: printable ASCII as it is, any other byte as '?'.
std::string shownPath(std::string_view path) {
  std::string shown(path);
  for (char& c : shown) {
    if (c < 32 || c > 126) c = '?';
  }
  return shown;
}

}  // namespace

void drawRecordRow(Canvas& canvas, int row, RecordNumber number, int numberWidth,
                   std::string_view bytes, bool current, const RecordMatcher* highlight) {
  const std::uint8_t look = current ? view_look::kCurrent : view_look::kText;
  canvas.fill(row, 1, canvas.columns(), ' ', look);
  canvas.write(row, 1, numberText(number, numberWidth), look);
  const int start = numberWidth + 2;
  const std::string_view drawn = drawnBytes(bytes);
  canvas.write(row, start, drawn, look);
  if (highlight == nullptr) return;
  const std::uint64_t starts = highlight->matchStarts(drawn);
  const auto length = static_cast<int>(highlight->textLength());
  const std::uint8_t matchLook = current ? view_look::kCurrentMatch : view_look::kMatch;
  for (std::uint64_t left = starts; left != 0; left &= left - 1) {
    canvas.paint(row, start + __builtin_ctzll(left), length, matchLook);
  }
}

void drawUnreadableRow(Canvas& canvas, int row, RecordNumber number, int numberWidth,
                       std::string_view reason, bool current) {
  const std::uint8_t look = current ? view_look::kCurrent : view_look::kUnreadable;
  canvas.fill(row, 1, canvas.columns(), ' ', look);
  canvas.write(row, 1, numberText(number, numberWidth), look);
  canvas.write(row, numberWidth + 2, "(cannot be read: " + std::string(reason) + ")", look);
}

std::string sessionText(const SessionStart& session) {
  switch (session.kind) {
    case SessionStart::Kind::logon: {
      const LogonFacts facts = readLogon(session.record);
      std::string text = "logon " + std::to_string(session.logon);
      if (!facts.name.empty()) text += " " + std::string(facts.name);
      if (facts.date) text += " " + facts.date->iso();
      if (facts.time) text += " " + facts.time->text();
      return text;
    }
    case SessionStart::Kind::none:
      return "before the first logon";
    case SessionStart::Kind::furtherBack:
      return "logon more than " + std::to_string(LogonFinder::kLookBack) + " records down (l)";
    case SessionStart::Kind::unreadable:
      return "logon not found: a read failed";
  }
  return {};
}

std::string statusText(const StatusFacts& facts, int width) {
  std::string records = "no records";
  if (facts.count > 0) {
    records = std::to_string(facts.bottom) + "-" + std::to_string(facts.top) + "/" +
              std::to_string(facts.count) + separator() + sessionText(facts.session);
  }
  const std::string before = facts.mode.empty() ? " " : " " + std::string(facts.mode) + separator();
  const auto room = static_cast<std::size_t>(std::max(width, 0));
  // The path gives way to the rest, keeping its end, the file's name, or goes altogether.
  std::string path = shownPath(facts.path);
  const std::size_t fixed = before.size() + separator().size() + records.size();
  if (fixed + path.size() > room) {
    const std::size_t left = room > fixed ? room - fixed : 0;
    path = left > kEllipsis.size()
               ? std::string(kEllipsis) + path.substr(path.size() - (left - kEllipsis.size()))
               : std::string();
  }
  std::string text = before + (path.empty() ? records : path + separator() + records);
  text.resize(room, ' ');
  return text;
}

void drawStatusRow(Canvas& canvas, std::string_view text) {
  const int row = canvas.rows();
  canvas.fill(row, 1, canvas.columns(), ' ', view_look::kStatus);
  canvas.write(row, 1, text, view_look::kStatus);
}

void drawHelp(Canvas& canvas, bool ignoringCase) {
  static constexpr const char* kLines[] = {
      "Quarrymark viewer: the keys",
      "",
      "  Up, Down         one record newer, one older",
      "  PgUp, PgDn       a page newer, a page older",
      "  Home, End        the newest record, the oldest",
      "  g NUMBER Enter   go to record NUMBER",
      "  / TEXT Enter     find the next older record that holds TEXT",
      "  ? TEXT Enter     find the next newer record that holds TEXT",
      "  n, N             the next match the same way, the other way",
      "  i                letter case in searches: ignored or exact",
      "  l                the logon record of the current record's session",
      "  d DATE Enter     the newest session on or before DATE (YYYY-MM-DD, MM-DD-YY)",
      "  F                follow the log: its newest records as the host writes them,",
      "                   until any key",
      "  F1, h            this help",
      "  q, Esc, Ctrl-C   quit",
      "",
      "In a prompt: Enter takes it, Esc cancels; Left, Right, Home, End, Backspace",
      "and Delete edit it.",
      "",
  };
  canvas.clear(view_look::kText);
  int row = 2;
  for (const char* line : kLines)
    canvas.write(row++, 3, line, view_look::kText);
  canvas.write(row++, 3,
               std::string("Searches now ") +
                   (ignoringCase ? "ignore the case of letters." : "match the case of letters."),
               view_look::kText);
  drawStatusRow(canvas, " Press any key to go back to the log.");
}

}  // namespace qm
