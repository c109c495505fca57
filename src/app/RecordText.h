#pragma once

#include <string_view>

namespace qm {

// A record's text as it is reported and read for its facts: its bytes without the blanks and
// NULs that fill it out to 64, and without a final CR LF among them, which some hosts write at
// the end of every record so that the log can be typed at a DOS prompt.
inline std::string_view trimmedRecordText(std::string_view bytes) {
  const auto withoutFill = [](std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0'))
      --end;
    return text.substr(0, end);
  };
  std::string_view text = withoutFill(bytes);
  if (text.ends_with("\r\n")) text = withoutFill(text.substr(0, text.size() - 2));
  return text;
}

}  // namespace qm
