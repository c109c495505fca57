#include "PaneScreen.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <utility>

namespace qm::e2e {
namespace {

constexpr char kEscape = '\x1b';
constexpr char kShiftOut = '\x0e';  // into the line-drawing set
constexpr char kShiftIn = '\x0f';   // back to the normal set

// Terminal colours 0-7 are black, red, green, yellow, blue, magenta, cyan, white; the PC palette
// orders them black, blue, green, cyan, red, magenta, brown, light grey.
constexpr std::array<int, 8> kAnsiToPalette = {0, 4, 2, 6, 1, 5, 3, 7};

// A terminal colour index: 0-15, or the default, or other.
using TerminalColour = int;

Colour paletteColour(TerminalColour index) {
  if (index == kDefaultColour || index == kOtherColour) return index;
  return kAnsiToPalette[static_cast<std::size_t>(index % 8)] + index / 8 * 8;
}

// The drawing state that SGR sequences change.
struct Rendition {
  TerminalColour foreground = kDefaultColour;
  TerminalColour background = kDefaultColour;
  bool bold = false;
  bool reverse = false;
};

// One parameter of an SGR sequence with its sub-parameters (38:5:208 is one parameter);
// an empty one counts as 0.
using Parameter = std::vector<int>;

int numberOf(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::vector<Parameter> parametersOf(std::string_view text) {
  std::vector<Parameter> parameters(1);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != ';' && text[i] != ':') continue;
    parameters.back().push_back(numberOf(text.substr(start, i - start)));
    if (i < text.size() && text[i] == ';') parameters.emplace_back();
    start = i + 1;
  }
  return parameters;
}

// The colour that 38 or 48 selects, from its sub-parameters (38:5:N) or from the parameters after
// it (38;5;N), whose count it adds to `used`.
TerminalColour extendedColour(const std::vector<Parameter>& parameters, std::size_t at,
                              std::size_t& used) {
  const Parameter& own = parameters[at];
  std::vector<int> rest(own.begin() + 1, own.end());
  const bool inlineForm = !rest.empty();
  if (!inlineForm) {
    for (std::size_t i = at + 1; i < parameters.size() && rest.size() < 5; ++i) {
      rest.push_back(parameters[i].front());
    }
  }
  if (rest.empty()) return kOtherColour;
  if (rest[0] == 5 && rest.size() >= 2) {
    if (!inlineForm) used += 2;
    return rest[1] >= 0 && rest[1] <= 15 ? rest[1] : kOtherColour;
  }
  if (rest[0] == 2 && !inlineForm) used += std::min<std::size_t>(4, rest.size());
  return kOtherColour;
}

void applySgr(Rendition& rendition, std::string_view text) {
  const std::vector<Parameter> parameters = parametersOf(text);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const int code = parameters[i].front();
    if (code == 0) {
      rendition = Rendition{};
    } else if (code == 1) {
      rendition.bold = true;
    } else if (code == 22) {
      rendition.bold = false;
    } else if (code == 7) {
      rendition.reverse = true;
    } else if (code == 27) {
      rendition.reverse = false;
    } else if (code >= 30 && code <= 37) {
      rendition.foreground = code - 30;
    } else if (code == 39) {
      rendition.foreground = kDefaultColour;
    } else if (code >= 40 && code <= 47) {
      rendition.background = code - 40;
    } else if (code == 49) {
      rendition.background = kDefaultColour;
    } else if (code >= 90 && code <= 97) {
      rendition.foreground = code - 90 + 8;
    } else if (code >= 100 && code <= 107) {
      rendition.background = code - 100 + 8;
    } else if (code == 38 || code == 48 || code == 58) {
      std::size_t used = 0;
      const TerminalColour colour = extendedColour(parameters, i, used);
      if (code == 38) rendition.foreground = colour;
      if (code == 48) rendition.background = colour;
      i += used;
    }
  }
}

// A cell drawn with the rendition: bold brightens a dark foreground (as an eight-colour terminal
// shows it), reverse swaps the two colours.
Cell cellOf(std::string character, const Rendition& rendition) {
  TerminalColour foreground = rendition.foreground;
  if (rendition.bold && foreground >= 0 && foreground < 8) foreground += 8;
  Cell cell{std::move(character), paletteColour(foreground), paletteColour(rendition.background),
            rendition.bold, rendition.reverse};
  if (rendition.reverse) std::swap(cell.foreground, cell.background);
  return cell;
}

// The length of the UTF-8 character that begins with `lead`; 1 for a byte that begins none.
std::size_t characterLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

// Reads one row of the capture into the screen, the rendition carried over from the row before.
class RowReader {
public:
  RowReader(PaneScreen& screen, Rendition& rendition, bool& lineDrawing)
      : screen_(screen), rendition_(rendition), lineDrawing_(lineDrawing) {}

  void read(int row, std::string_view line) {
    int column = 1;
    std::size_t i = 0;
    while (i < line.size()) {
      const char byte = line[i];
      if (byte == kEscape) {
        i = skipSequence(line, i);
      } else if (byte == kShiftOut || byte == kShiftIn) {
        lineDrawing_ = byte == kShiftOut;
        ++i;
      } else if (static_cast<unsigned char>(byte) < 0x20) {
        ++i;
      } else {
        std::size_t length = characterLength(static_cast<unsigned char>(byte));
        length = std::min(length, line.size() - i);
        std::string character(line.substr(i, length));
        if (lineDrawing_ && length == 1) character = lineDrawingGlyph(byte);
        if (column <= screen_.width()) {
          screen_.at(row, column) = cellOf(std::move(character), rendition_);
        }
        ++column;
        i += length;
      }
    }
  }

private:
  // Past the escape sequence at `at`, applying it when it is SGR.
  std::size_t skipSequence(std::string_view line, std::size_t at) {
    if (at + 1 >= line.size()) return line.size();
    const char kind = line[at + 1];
    if (kind == '[') {
      std::size_t end = at + 2;
      while (end < line.size() && (line[end] < 0x40 || line[end] > 0x7e))
        ++end;
      if (end >= line.size()) return line.size();
      const std::string_view parameters = line.substr(at + 2, end - at - 2);
      const bool plain = parameters.find_first_not_of("0123456789;:") == std::string_view::npos;
      if (line[end] == 'm' && plain) applySgr(rendition_, parameters);
      return end + 1;
    }
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
      // A string, ended by BEL or ST.
      for (std::size_t end = at + 2; end < line.size(); ++end) {
        if (line[end] == '\a') return end + 1;
        if (line[end] == kEscape && end + 1 < line.size() && line[end + 1] == '\\') return end + 2;
      }
      return line.size();
    }
    if (kind == '(' || kind == ')') {
      if (at + 2 < line.size()) lineDrawing_ = line[at + 2] == '0';
      return std::min(at + 3, line.size());
    }
    return at + 2;
  }

  PaneScreen& screen_;
  Rendition& rendition_;
  bool& lineDrawing_;
};

}  // namespace

PaneScreen::PaneScreen(int width, int height)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width * height)) {}

const Cell& PaneScreen::at(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * width_ + column - 1)];
}

Cell& PaneScreen::at(int row, int column) {
  return cells_[static_cast<std::size_t>((row - 1) * width_ + column - 1)];
}

PaneScreen parseCapture(std::string_view capture, int width, int height) {
  PaneScreen screen(width, height);
  Rendition rendition;
  bool lineDrawing = false;
  RowReader reader(screen, rendition, lineDrawing);
  std::size_t start = 0;
  for (int row = 1; row <= height && start < capture.size(); ++row) {
    std::size_t end = capture.find('\n', start);
    if (end == std::string_view::npos) end = capture.size();
    reader.read(row, capture.substr(start, end - start));
    start = end + 1;
  }
  return screen;
}

std::vector<std::string> charactersOf(std::string_view text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length =
        std::min(characterLength(static_cast<unsigned char>(text[i])), text.size() - i);
    characters.emplace_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

std::string lineDrawingGlyph(char character) {
  static constexpr std::string_view kFirst = "+,-.0`abcdefghijklmnopqrstuvwxyz{|}~";
  static constexpr std::array<std::string_view, kFirst.size()> kGlyphs = {
      "→", "←", "↑", "↓", "▮", "◆", "▒", "␉", "␌", "␍", "␊", "°", "±", "␤", "␋", "┘", "┐", "┌",
      "└", "┼", "⎺", "⎻", "─", "⎼", "⎽", "├", "┤", "┴", "┬", "│", "≤", "≥", "π", "≠", "£", "·"};
  const std::size_t at = kFirst.find(character);
  if (at == std::string_view::npos) return std::string(1, character);
  return std::string(kGlyphs[at]);
}

}  // namespace qm::e2e
