#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/LogRecord.h"
#include "app/LogonFinder.h"
#include "app/RecordMatcher.h"
#include "console/Attribute.h"
#include "console/Canvas.h"

namespace qm {

// How the viewer draws: white on blue like the browser, the current record highlighted, every
// match in yellow, the status row apart.
namespace view_look {
inline constexpr std::uint8_t kText = attribute::make(color::kBrightWhite, color::kBlue);
inline constexpr std::uint8_t kCurrent = attribute::make(color::kBlue, color::kLightGrey);
inline constexpr std::uint8_t kMatch = attribute::make(color::kYellow, color::kBlue);
inline constexpr std::uint8_t kCurrentMatch = attribute::make(color::kYellow, color::kBlack);
inline constexpr std::uint8_t kUnreadable = attribute::make(color::kLightRed, color::kBlue);
inline constexpr std::uint8_t kStatus = attribute::make(color::kBlack, color::kCyan);
}  // namespace view_look

// A record as one row of the viewer: its number right-aligned in `numberWidth` columns, a blank,
// then its bytes, every one drawn as its glyph but a final CR LF, which is not drawn (some
// hosts end every record with one so that the log can be typed at a DOS prompt). The rest of the
// row is blank. `highlight`, when given, shows each place the search text stands in yellow.
void drawRecordRow(Canvas& canvas, int row, RecordNumber number, int numberWidth,
                   std::string_view bytes, bool current, const RecordMatcher* highlight);
// A record that could not be read: its number and the reason, in place of its bytes.
void drawUnreadableRow(Canvas& canvas, int row, RecordNumber number, int numberWidth,
                       std::string_view reason, bool current);

// What the status row says when no prompt or message takes it.
struct StatusFacts {
  std::string_view path;
  RecordNumber bottom = 0;  // the records on screen, bottom to top; 0 when there are none
  RecordNumber top = 0;
  RecordNumber count = 0;
  SessionStart session;   // of the current record
  std::string_view mode;  // what the viewer is doing, when it says so first (following)
};

// The status row's text, `width` bytes of code page 437: the mode, when there is one, the log's
// name, the records on screen and the count, the current record's session (its logon's number,
// the caller's name, the date and the time). The name gives way first where the row is too
// narrow, then the rest is cut.
std::string statusText(const StatusFacts& facts, int width);
// The text of a session's start as the status row says it.
std::string sessionText(const SessionStart& session);

// The status row, `text` in its colours and padded with blanks.
void drawStatusRow(Canvas& canvas, std::string_view text);

// The help screen: every key of the viewer.
void drawHelp(Canvas& canvas, bool ignoringCase);

}  // namespace qm
