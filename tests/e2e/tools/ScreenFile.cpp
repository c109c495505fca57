/*
 * Turns the text form of an expected screen into cells and looks, writes a captured pane in that
 * same form, and lists where a pane differs from what is expected. The parser goes through the
 * lines once with a shared position: the header gives the size and the legend, the text needs the
 * size, and the looks need both. A look is a pair of colours, kept in the file as one letter per
 * cell. The comparison works on the parsed result and does not touch the file format.
 */
#include "ScreenFile.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <map>
#include <sstream>

namespace qm::e2e {
namespace {

constexpr std::string_view kBlank = " ";
constexpr std::string_view kFullBlock = "█";

// Indexed by palette number, so the order must not change. Each name is one word because parseLook
// splits its line at spaces.
constexpr std::array<std::string_view, 16> kPaletteNames = {
    "black",    "blue",         "green",    "cyan",      "red",        "magenta",
    "brown",    "lightgrey",    "darkgrey", "lightblue", "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow",   "white"};

// The letters a saved screen gives its looks, in the order they first appear.
constexpr std::string_view kLookLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!$%&*+,-./:;<=>?@[]^_{}~";

// Letter number N: from kLookLetters, then the Greek and Cyrillic letters (a pane of 16 colours
// has up to 324 looks).
std::string lookLetter(std::size_t n) {
  if (n < kLookLetters.size()) return std::string(1, kLookLetters[n]);
  // The first letter past the list is U+0391, written as the bytes CE 91. The two-byte form holds
  // up to U+07FF, and the 324th look needs just U+047E.
  const unsigned codePoint = 0x391 + static_cast<unsigned>(n - kLookLetters.size());
  return {static_cast<char>(0xC0 | (codePoint >> 6)), static_cast<char>(0x80 | (codePoint & 0x3F))};
}

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A final line break adds no empty line: "a\nb\n" and "a\nb" both give two. The lines are views
// into the text, which must outlive them.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t first = text.find_first_not_of(' ', start);
    if (first == std::string_view::npos) break;
    std::size_t end = text.find(' ', first);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(first, end - first));
    start = end;
  }
  return words;
}

std::string lookName(const Look& look) {
  if (look.foreground == kAnyColour && look.background == kAnyColour) return "any";
  return colourName(look.foreground) + " on " + colourName(look.background);
}

// "look X FOREGROUND on BACKGROUND" or "look X any".
bool parseLook(std::string_view line, std::map<std::string, Look>& legend, std::string& error) {
  // The first word is "look" itself, so three words are the least that leave a letter and a look
  // to read below.
  const std::vector<std::string_view> words = wordsOf(line);
  if (words.size() < 3) {
    error = "a look line needs a letter and a look: '" + std::string(line) + "'";
    return false;
  }
  const std::string letter(words[1]);
  // Counted in characters, not bytes, since the letters that lookLetter makes after its list take
  // two bytes.
  if (charactersOf(letter).size() != 1) {
    error = "a look's letter is one character: '" + letter + "'";
    return false;
  }
  Look look;
  // "any" is stored as a default Look, the same value that cells get when the file has no looks.
  if (words.size() == 3 && words[2] == "any") {
    legend[letter] = look;
    return true;
  }
  const auto foreground = words.size() == 5 ? colourNamed(words[2]) : std::nullopt;
  const auto background = words.size() == 5 ? colourNamed(words[4]) : std::nullopt;
  // The order matters: unless there are five words both colours are empty, and the test stops
  // before it reads words[3], which a three-word line does not have.
  if (!foreground || !background || words[3] != "on") {
    error = "not a look: '" + std::string(line) + "'";
    return false;
  }
  // A later line for the same letter replaces the earlier one, for the whole screen, as letters
  // are looked up after the header has been read.
  legend[letter] = Look{*foreground, *background};
  return true;
}

// The characters of a row "|...|" of `width` characters.
std::optional<std::vector<std::string>> parseRow(std::string_view line, int width) {
  std::vector<std::string> characters = charactersOf(line);
  // With a width of 3, "|a█b|" passes: five characters, though seven bytes. A '|' inside the row
  // is an ordinary character, since just the two ends are checked.
  if (characters.size() != static_cast<std::size_t>(width) + 2) return std::nullopt;
  if (characters.front() != "|" || characters.back() != "|") return std::nullopt;
  characters.erase(characters.begin());
  characters.pop_back();
  return characters;
}

bool parseSize(std::string_view line, ExpectedScreen& screen) {
  const std::string_view size = trimmed(line.substr(4));
  const std::size_t x = size.find('x');
  if (x == std::string_view::npos) return false;
  const auto width = std::from_chars(size.data(), size.data() + x, screen.width);
  const auto height =
      std::from_chars(size.data() + x + 1, size.data() + size.size(), screen.height);
  // Both numbers must reach the end of their part, so "80x25a" and "80 x25" are refused.
  // from_chars accepts a minus sign, hence the tests against 0. The upper limit keeps the int
  // arithmetic of the cell index at a million or less.
  return width.ec == std::errc{} && height.ec == std::errc{} && width.ptr == size.data() + x &&
         height.ptr == size.data() + size.size() && screen.width > 0 && screen.height > 0 &&
         screen.width <= 1000 && screen.height <= 1000;
}

// Good for one parse: the cells are appended to screen_ and the legend is kept, so a second run
// would add to the first.
class ScreenFileParser {
public:
  explicit ScreenFileParser(std::string& error) : error_(error) {}

  std::optional<ExpectedScreen> parse(std::string_view text) {
    const std::vector<std::string_view> lines = linesOf(text);
    std::size_t at = 0;
    if (!parseHeader(lines, at)) return std::nullopt;
    if (!parseText(lines, at)) return std::nullopt;
    if (!parseLooks(lines, at)) return std::nullopt;
    return screen_;
  }

private:
  // Takes the line counted from 0 and reports it from 1. It returns false so that a caller can
  // report and leave in one statement.
  bool fail(std::size_t line, const std::string& why) {
    error_ = "line " + std::to_string(line + 1) + ": " + why;
    return false;
  }

  bool parseHeader(const std::vector<std::string_view>& lines, std::size_t& at) {
    for (; at < lines.size(); ++at) {
      const std::string_view line = trimmed(lines[at]);
      if (line.empty() || line.starts_with('#')) continue;
      if (line == "text") break;
      if (line.starts_with("size ")) {
        if (!parseSize(line, screen_)) return fail(at, "not a size WIDTHxHEIGHT");
      } else if (line.starts_with("look ")) {
        std::string why;
        if (!parseLook(line, legend_, why)) return fail(at, why);
      } else {
        return fail(at, "expected size, look or text: '" + std::string(line) + "'");
      }
    }
    // An accepted size is above 0, so a width of 0 means that no size line came before the text or
    // the end of the file.
    if (screen_.width == 0) return fail(at, "no size before the text");
    if (at == lines.size()) return fail(at, "no text");
    ++at;
    return true;
  }

  bool parseText(const std::vector<std::string_view>& lines, std::size_t& at) {
    for (int row = 1; row <= screen_.height; ++row, ++at) {
      if (at >= lines.size()) return fail(at, "the text has fewer rows than the size");
      // The row is not trimmed, unlike the header lines: a blank or carriage return after the last
      // '|' makes it too long and fails it.
      auto characters = parseRow(lines[at], screen_.width);
      if (!characters) {
        return fail(at, "a row of the text is '|', " + std::to_string(screen_.width) +
                            " characters and '|'");
      }
      for (std::string& character : *characters) {
        screen_.characters.push_back(std::move(character));
      }
    }
    return true;
  }

  bool parseLooks(const std::vector<std::string_view>& lines, std::size_t& at) {
    while (at < lines.size() && trimmed(lines[at]).empty())
      ++at;
    const auto cells =
        static_cast<std::size_t>(screen_.width) * static_cast<std::size_t>(screen_.height);
    // The looks may be left out; the cells then get default looks, so that both lists have one
    // entry per cell.
    if (at == lines.size()) {
      screen_.looks.assign(cells, Look{});
      return true;
    }
    if (trimmed(lines[at]) != "looks") return fail(at, "expected looks after the text");
    ++at;
    for (int row = 1; row <= screen_.height; ++row, ++at) {
      if (at >= lines.size()) return fail(at, "the looks have fewer rows than the size");
      const auto letters = parseRow(lines[at], screen_.width);
      if (!letters) {
        return fail(
            at, "a row of the looks is '|', " + std::to_string(screen_.width) + " letters and '|'");
      }
      for (const std::string& letter : *letters) {
        const auto look = legend_.find(letter);
        // find, not [], which would quietly add a default look for a letter missing from the
        // legend.
        if (look == legend_.end()) return fail(at, "no look line for '" + letter + "'");
        screen_.looks.push_back(look->second);
      }
    }
    // Blank lines may follow the last row, but anything else suggests a wrong size and is refused.
    for (; at < lines.size(); ++at) {
      if (!trimmed(lines[at]).empty()) return fail(at, "more rows than the size");
    }
    return true;
  }

  std::string& error_;
  ExpectedScreen screen_;
  std::map<std::string, Look> legend_;
};

std::string cellText(std::string_view character, const Look& look) {
  const std::string shown = character == kAnyCharacter ? "any" : "'" + std::string(character) + "'";
  return shown + " " + lookName(look);
}

// Whether the cell at ROW, COLUMN of the pane matches what is expected of it.
bool cellMatches(std::string_view expected, Look look, const Cell& actual, Comparison comparison) {
  const bool anyCharacter = expected == kAnyCharacter;
  if (!anyCharacter && expected != actual.character) return false;
  // A blank shows no foreground and a full block hides its background. So an expected red "█" on
  // black matches a red "█" on blue when compared as seen, but not otherwise.
  if (comparison == Comparison::asSeen) {
    if (expected == kBlank || (anyCharacter && actual.character == kBlank)) {
      look.foreground = kAnyColour;
    }
    if (expected == kFullBlock) look.background = kAnyColour;
  }
  return (look.foreground == kAnyColour || look.foreground == actual.foreground) &&
         (look.background == kAnyColour || look.background == actual.background);
}

}  // namespace

const std::string& ExpectedScreen::characterAt(int row, int column) const {
  // Cells are stored row by row: with a width of 80, row 2, column 1 is index 80. The position is
  // not checked.
  return characters[static_cast<std::size_t>((row - 1) * width + column - 1)];
}

const Look& ExpectedScreen::lookAt(int row, int column) const {
  return looks[static_cast<std::size_t>((row - 1) * width + column - 1)];
}

std::optional<ExpectedScreen> parseScreenFile(std::string_view text, std::string& error) {
  return ScreenFileParser(error).parse(text);
}

std::string screenFileOf(const PaneScreen& screen, std::string_view comment) {
  // Keyed by the two shown colours alone, so cells that differ just in bold or reverse share a
  // letter.
  std::map<std::pair<Colour, Colour>, std::string> letters;
  std::string legend;
  std::string text = "text\n";
  std::string looks = "looks\n";
  for (int row = 1; row <= screen.height(); ++row) {
    text += '|';
    looks += '|';
    for (int column = 1; column <= screen.width(); ++column) {
      const Cell& cell = screen.at(row, column);
      const std::pair key{cell.foreground, cell.background};
      auto letter = letters.find(key);
      if (letter == letters.end()) {
        // The letter is made before the entry is added, so the first look gets number 0, "a", and
        // the next "b".
        letter = letters.emplace(key, lookLetter(letters.size())).first;
        legend += "look " + letter->second + " " +
                  lookName(Look{cell.foreground, cell.background}) + "\n";
      }
      text += cell.character;
      looks += letter->second;
    }
    text += "|\n";
    looks += "|\n";
  }
  std::ostringstream file;
  // The legend comes before the text, where the parser expects it. The comment must be a single
  // line, since just its first line gets the "#".
  file << "# " << comment << "\n"
       << "size " << screen.width() << "x" << screen.height() << "\n"
       << legend << text << looks;
  return file.str();
}

std::string colourName(Colour colour) {
  if (colour >= 0 && colour < 16)
    return std::string(kPaletteNames[static_cast<std::size_t>(colour)]);
  if (colour == kDefaultColour) return "default";
  if (colour == kAnyColour) return "any";
  // Any number without a name of its own ends here, which also keeps it from indexing the table.
  return "other";
}

std::optional<Colour> colourNamed(std::string_view name) {
  for (std::size_t i = 0; i < kPaletteNames.size(); ++i) {
    if (kPaletteNames[i] == name) return static_cast<Colour>(i);
  }
  if (name == "default") return kDefaultColour;
  if (name == "other") return kOtherColour;
  if (name == "any") return kAnyColour;
  return std::nullopt;
}

Differences compareScreens(const ExpectedScreen& expected, const PaneScreen& actual,
                           const CompareOptions& options) {
  Differences differences;
  const bool fits = options.restBlank
                        ? actual.width() >= expected.width && actual.height() >= expected.height
                        : actual.width() == expected.width && actual.height() == expected.height;
  // With sizes that do not fit, the positions would not correspond, so the size is reported alone
  // and no cell is compared.
  if (!fits) {
    differences.size = "the pane is " + std::to_string(actual.width()) + "x" +
                       std::to_string(actual.height()) + ", the expected screen " +
                       std::to_string(expected.width) + "x" + std::to_string(expected.height);
    return differences;
  }
  for (int row = 1; row <= actual.height(); ++row) {
    for (int column = 1; column <= actual.width(); ++column) {
      // Outside can happen only with restBlank: for a 40x10 screen in an 80x25 pane, row 11 and
      // column 41 onwards are expected to be blank.
      const bool inside = row <= expected.height && column <= expected.width;
      const std::string_view character = inside ? expected.characterAt(row, column) : kBlank;
      const Look look = inside ? expected.lookAt(row, column) : Look{};
      const Cell& cell = actual.at(row, column);
      // Differences are collected to the end, so one run shows them together.
      if (cellMatches(character, look, cell, options.comparison)) continue;
      differences.cells.push_back(
          {row, column,
           "row " + std::to_string(row) + ", column " + std::to_string(column) + ": expected " +
               cellText(character, look) + ", found " +
               cellText(cell.character, Look{cell.foreground, cell.background})});
    }
  }
  return differences;
}

}  // namespace qm::e2e
