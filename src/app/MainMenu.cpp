/*
 * Draws the title screen, waits for a choice and runs the chosen mode, in a loop that only a quit
 * or an exception ends. Each mode is a temporary built on the shared session and destroyed before
 * the title screen is drawn again, so the screen is set up from scratch on each round.
 */
#include "app/MainMenu.h"

#include <string_view>

#include "app/BrowseMode.h"
#include "app/LeaveKey.h"
#include "app/SearchMode.h"
#include "console/Attribute.h"
#include "console/KeyValue.h"

namespace qm {
namespace {

constexpr int kFullBlock = 219;
constexpr int kRectangleWidth = 34;
constexpr int kMenuColumn = 26;

// Printed from column 7, 67 characters end at column 73; a longer banner needs its column on the
// top bar checked again.
static_assert(std::string_view(MainMenu::kBanner).size() == 67);

struct MenuLine {
  int row;
  const char* text;
};

// The rows lie inside the red panel (7 to 16), and kMenuColumn is one column in from its left edge
// at 25.
constexpr MenuLine kMenuLines[] = {
    {8, "       Quarrymark       "},  {10, "            Ver 1.0     "},
    {12, " 1. search callers file "}, {13, " 2. browse callers file "},
    {14, " 3. quit                "},
};

bool isQuitKey(const KeyValue& key) {
  return key == "3" || isLeaveKey(key);
}

}  // namespace

int MainMenu::run() {
  for (;;) {
    drawTitleScreen();
    switch (readChoice()) {
      case Choice::search:
        SearchMode(session_).run();
        break;
      case Choice::browse:
        BrowseMode(session_).run();
        break;
      case Choice::quit:
        quit();
        return 0;
    }
  }
}

void MainMenu::drawTitleScreen() {
  console_.initScreen();
  console_.setColor(color::kBlack, color::kBlue);
  console_.clearScreen();

  const std::string rectangle = Console::repeatChar(kRectangleWidth, kFullBlock);
  // Drawn first, one row higher and two columns further left than the panel, so that row 6 and
  // columns 23 and 24 stay black once the panel covers the rest.
  for (int row = 6; row <= 15; ++row) {  // the black shadow
    console_.locate(row, 23);
    console_.printLine(rectangle);
  }
  console_.setColor(color::kRed, color::kBlack);
  for (int row = 7; row <= 16; ++row) {  // the red panel over it
    console_.locate(row, 25);
    console_.printLine(rectangle);
  }

  const std::string bar = Console::repeatChar(kScreenColumns, kFullBlock);
  console_.locate(1, 1);
  console_.print(bar);
  console_.locate(kStatusRow, 1);
  console_.print(bar);

  console_.setColor(color::kYellow, color::kRed);
  console_.locate(1, 7);
  console_.print(kBanner);
  console_.locate(kStatusRow, 20);
  console_.print("For use with RBBS 17.1A callers file");
  for (const MenuLine& line : kMenuLines) {
    console_.locate(line.row, kMenuColumn);
    console_.print(line.text);
  }
}

MainMenu::Choice MainMenu::readChoice() {
  for (;;) {
    const KeyValue key = console_.waitKey();
    if (key == "1") return Choice::search;
    if (key == "2") return Choice::browse;
    if (isQuitKey(key)) return Choice::quit;
    // Any other key leaves the screen as it is and waits again.
    console_.beep();
  }
}

void MainMenu::quit() {
  // No file is open at the menu: each mode closes the log on its way out.
  console_.setColor(color::kBrightWhite, color::kBlue);
  console_.clearScreen();
  console_.present();
}

}  // namespace qm
