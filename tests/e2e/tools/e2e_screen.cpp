// e2e_screen: reads a tmux pane's screen for the end-to-end tests. Each command that reads a pane
// takes on standard input a line "WIDTH HEIGHT" followed by the output of
// `tmux capture-pane -p -e -N`, as
//
//   tmux display-message -p '#{pane_width} #{pane_height}' \; capture-pane -p -e -N
//
// prints them.
//
//   e2e_screen rows                  the screen as lines for a shell to read: "WIDTH HEIGHT",
//                                    then HEIGHT lines each of characters, foreground colours,
//                                    background colours (a hex digit of the PC palette, "-" the
//                                    default, "?" other) and attributes (bold 1 + reverse 2)
//   e2e_screen save FILE [COMMENT]   the screen into a screen file
//   e2e_screen match FILE [--exact] [--rest-blank] [--actual SAVED]
//                                    exit 0 when the screen is the one FILE expects; else 1, the
//                                    number of cells that differ and the first few of them, and
//                                    the screen saved as SAVED
//   e2e_screen check FILE            exit 0 when FILE is a screen file, else 2 and why not
//   e2e_screen show FILE             a screen file drawn in colour on this terminal
//
// ScreenFile.h describes screen files. Exit status 2 for a usage or file error.

#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PaneScreen.h"
#include "ScreenFile.h"

namespace {

using qm::e2e::Colour;
using qm::e2e::PaneScreen;

constexpr int kUsageError = 2;
constexpr std::size_t kDifferencesShown = 8;

int usage() {
  std::cerr << "usage: e2e_screen rows\n"
               "       e2e_screen save FILE [COMMENT]\n"
               "       e2e_screen match FILE [--exact] [--rest-blank] [--actual SAVED]\n"
               "       e2e_screen check FILE\n"
               "       e2e_screen show FILE\n";
  return kUsageError;
}

std::string readAll(std::istream& in) {
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool readFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text = readAll(in);
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out.flush());
}

// The pane on standard input: the size line, then the capture.
bool readPane(PaneScreen& screen) {
  const std::string input = readAll(std::cin);
  const std::size_t end = input.find('\n');
  std::istringstream size(input.substr(0, end));
  int width = 0;
  int height = 0;
  if (end == std::string::npos || !(size >> width >> height) || width <= 0 || height <= 0 ||
      width > 1000 || height > 1000) {
    std::cerr << "e2e_screen: standard input does not begin with a line 'WIDTH HEIGHT'\n";
    return false;
  }
  screen = qm::e2e::parseCapture(std::string_view(input).substr(end + 1), width, height);
  return true;
}

char colourCode(Colour colour) {
  if (colour >= 0 && colour < 16) return "0123456789abcdef"[colour];
  return colour == qm::e2e::kDefaultColour ? '-' : '?';
}

int printRows() {
  PaneScreen screen(1, 1);
  if (!readPane(screen)) return kUsageError;
  std::string out = std::to_string(screen.width()) + " " + std::to_string(screen.height()) + "\n";
  for (int part = 0; part < 4; ++part) {
    for (int row = 1; row <= screen.height(); ++row) {
      for (int column = 1; column <= screen.width(); ++column) {
        const qm::e2e::Cell& cell = screen.at(row, column);
        switch (part) {
          case 0:
            out += cell.character;
            break;
          case 1:
            out += colourCode(cell.foreground);
            break;
          case 2:
            out += colourCode(cell.background);
            break;
          default:
            out += static_cast<char>('0' + (cell.bold ? 1 : 0) + (cell.reverse ? 2 : 0));
            break;
        }
      }
      out += '\n';
    }
  }
  std::cout << out;
  return 0;
}

int save(const std::vector<std::string_view>& arguments) {
  if (arguments.empty() || arguments.size() > 2) return usage();
  PaneScreen screen(1, 1);
  if (!readPane(screen)) return kUsageError;
  const std::string_view comment = arguments.size() == 2 ? arguments[1] : "A pane's screen.";
  if (!writeFile(std::string(arguments[0]), qm::e2e::screenFileOf(screen, comment))) {
    std::cerr << "e2e_screen: cannot write " << arguments[0] << "\n";
    return kUsageError;
  }
  return 0;
}

bool loadScreenFile(const std::string& path, qm::e2e::ExpectedScreen& screen) {
  std::string text;
  if (!readFile(path, text)) {
    std::cerr << "e2e_screen: cannot read " << path << "\n";
    return false;
  }
  std::string error;
  auto parsed = qm::e2e::parseScreenFile(text, error);
  if (!parsed) {
    std::cerr << "e2e_screen: " << path << ": " << error << "\n";
    return false;
  }
  screen = std::move(*parsed);
  return true;
}

int match(const std::vector<std::string_view>& arguments) {
  if (arguments.empty()) return usage();
  qm::e2e::CompareOptions options;
  std::string saved;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--exact") {
      options.comparison = qm::e2e::Comparison::exact;
    } else if (arguments[i] == "--rest-blank") {
      options.restBlank = true;
    } else if (arguments[i] == "--actual" && i + 1 < arguments.size()) {
      saved = arguments[++i];
    } else {
      return usage();
    }
  }
  qm::e2e::ExpectedScreen expected;
  if (!loadScreenFile(std::string(arguments[0]), expected)) return kUsageError;
  PaneScreen screen(1, 1);
  if (!readPane(screen)) return kUsageError;
  const qm::e2e::Differences differences = qm::e2e::compareScreens(expected, screen, options);
  if (differences.none()) {
    if (!saved.empty()) std::remove(saved.c_str());
    return 0;
  }
  if (!differences.size.empty()) {
    std::cout << differences.size << "\n";
  } else {
    std::cout << differences.cells.size() << " cells differ\n";
    for (std::size_t i = 0; i < differences.cells.size() && i < kDifferencesShown; ++i) {
      std::cout << differences.cells[i].text << "\n";
    }
  }
  if (!saved.empty()) {
    const std::string comment = "The screen that did not match " + std::string(arguments[0]);
    if (!writeFile(saved, qm::e2e::screenFileOf(screen, comment))) {
      std::cerr << "e2e_screen: cannot write " << saved << "\n";
    }
  }
  return 1;
}

// The SGR parameter that draws a palette colour, or the default for any other.
std::string sgrOf(Colour colour, bool background) {
  static constexpr std::array<int, 8> kPaletteToAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
  if (colour < 0 || colour > 15) return background ? "49" : "39";
  const int base = colour < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
  return std::to_string(base + kPaletteToAnsi[static_cast<std::size_t>(colour % 8)]);
}

int check(const std::vector<std::string_view>& arguments) {
  if (arguments.size() != 1) return usage();
  qm::e2e::ExpectedScreen screen;
  return loadScreenFile(std::string(arguments[0]), screen) ? 0 : kUsageError;
}

int show(const std::vector<std::string_view>& arguments) {
  if (arguments.size() != 1) return usage();
  qm::e2e::ExpectedScreen screen;
  if (!loadScreenFile(std::string(arguments[0]), screen)) return kUsageError;
  std::string out;
  for (int row = 1; row <= screen.height; ++row) {
    std::string drawnIn;
    for (int column = 1; column <= screen.width; ++column) {
      const qm::e2e::Look& look = screen.lookAt(row, column);
      const std::string sgr =
          "\x1b[" + sgrOf(look.foreground, false) + ";" + sgrOf(look.background, true) + "m";
      if (sgr != drawnIn) out += sgr;
      drawnIn = sgr;
      out += screen.characterAt(row, column);
    }
    out += "\x1b[0m\n";
  }
  std::cout << out;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view command = argv[1];
  const std::vector<std::string_view> arguments(argv + 2, argv + argc);
  if (command == "rows" && arguments.empty()) return printRows();
  if (command == "save") return save(arguments);
  if (command == "match") return match(arguments);
  if (command == "check") return check(arguments);
  if (command == "show") return show(arguments);
  return usage();
}
