#include "host/Terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "codec/TerminfoString.h"

// Last: term.h defines a macro for every capability name (columns, lines, bell, ...).
#include <term.h>

namespace qm {
namespace {

constexpr int kSetUp = 0;   // setupterm's result when it could set the entry up
constexpr int kLoaded = 1;  // its error code for an entry it found and could use

// Negative results pass through, so a terminal without "colors" fails the caller's `colors < 8`
// test and gets no colours.
int number(const char* name) {
  return tigetnum(name);  // -1 absent, -2 not a number capability
}

bool flag(const char* name) {
  // tigetflag gives 0 for an absent flag and -1 for a name that is no flag; both become false.
  return tigetflag(name) > 0;
}

// What reading an entry takes, with room to spare: the library says only that an entry it
// cannot open or read is not there, and ends the process when it runs out of memory.
constexpr std::size_t kEntryMemory = std::size_t{256} * 1024;

// The errno value of the resource that reading an entry would lack, or 0.
int resourcesMissing(int fd) {
  const int descriptor = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return errno;
  ::close(descriptor);
  void* memory = std::malloc(kEntryMemory);
  if (memory == nullptr) return ENOMEM;
  std::free(memory);
  return 0;
}

}  // namespace

bool loadTerminfo(const char* type, int fd, int& error) {
  error = resourcesMissing(fd);
  if (error != 0) return false;
  int result = 0;
  if (setupterm(type, fd, &result) == kSetUp && result == kLoaded) return true;
  unloadTerminfo();
  return false;
}

void unloadTerminfo() {
  if (cur_term != nullptr) del_curterm(cur_term);
  // The null pointer makes a second unload harmless and tells terminfoString that no entry is
  // loaded.
  cur_term = nullptr;
}

std::string terminfoString(const char* name) {
  if (cur_term == nullptr) return {};
  const char* value = tigetstr(name);
  // tigetstr returns null for an absent string and the pointer value -1 for a name that is no
  // string capability.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return withoutPadding(value);
}

TerminalCapabilities loadedCapabilities() {
  TerminalCapabilities c;
  c.cursorAddress = terminfoString("cup");
  c.setAttributes = terminfoString("sgr");
  c.setForeground = terminfoString("setaf");
  c.setBackground = terminfoString("setab");
  c.setForegroundBgr = terminfoString("setf");
  c.setBackgroundBgr = terminfoString("setb");
  c.setCursorShape = terminfoString("Ss");
  c.clearScreen = terminfoString("clear");
  c.clearToLineEnd = terminfoString("el");
  c.clearToScreenEnd = terminfoString("ed");
  c.exitAttributes = terminfoString("sgr0");
  c.enterBold = terminfoString("bold");
  c.enterBlink = terminfoString("blink");
  c.enterReverse = terminfoString("rev");
  c.enterLineDrawing = terminfoString("smacs");
  c.exitLineDrawing = terminfoString("rmacs");
  c.enableLineDrawing = terminfoString("enacs");
  c.lineDrawingPairs = terminfoString("acsc");
  c.originalColors = terminfoString("op");
  c.autoMarginsOff = terminfoString("rmam");
  c.autoMarginsOn = terminfoString("smam");
  c.exitInsertMode = terminfoString("rmir");
  c.hideCursor = terminfoString("civis");
  c.normalCursor = terminfoString("cnorm");
  c.visibleCursor = terminfoString("cvvis");
  c.resetCursorShape = terminfoString("Se");
  c.enterAlternateScreen = terminfoString("smcup");
  c.exitAlternateScreen = terminfoString("rmcup");
  c.keypadOn = terminfoString("smkx");
  c.keypadOff = terminfoString("rmkx");
  c.carriageReturn = terminfoString("cr");
  c.audibleBell = terminfoString("bel");
  c.flashScreen = terminfoString("flash");
  c.colors = number("colors");
  c.noColorVideo = number("ncv");
  c.entryRows = number("lines");
  c.entryColumns = number("cols");
  c.autoMargins = flag("am");
  c.lastColumnWaits = flag("xenl");
  c.moveKeepsAttributes = flag("msgr");
  c.eraseWithBackground = flag("bce");
  return c;
}

std::string formatCapability(const std::string& capability, int p1, int p2, int p3, int p4, int p5,
                             int p6, int p7, int p8, int p9) {
  if (capability.empty()) return {};
  // For example, a cup of `\E[%i%p1%d;%p2%dH` with 4 and 9 gives `\E[5;10H`, as %i adds one to
  // both. The result lies in the library's own buffer, which a later call may overwrite, so a
  // string is returned.
  const char* text = tiparm(capability.c_str(), p1, p2, p3, p4, p5, p6, p7, p8, p9);
  return text == nullptr ? std::string() : withoutPadding(text);
}

}  // namespace qm
