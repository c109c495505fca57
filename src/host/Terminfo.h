#pragma once

#include <string>

namespace qm {

// The capabilities of the terminal's terminfo entry that the program draws with. Strings have
// their padding taken out (see TerminfoString.h); an empty one is one the entry does not have.
struct TerminalCapabilities {
  // Parameterised strings, for formatCapability.
  std::string cursorAddress;     // cup: row, column from 0
  std::string setAttributes;     // sgr: the nine video attributes at once
  std::string setForeground;     // setaf, in ANSI colour order
  std::string setBackground;     // setab
  std::string setForegroundBgr;  // setf, with blue and red swapped
  std::string setBackgroundBgr;  // setb
  std::string setCursorShape;    // Ss (DECSCUSR)

  std::string clearScreen;           // clear
  std::string clearToLineEnd;        // el
  std::string clearToScreenEnd;      // ed
  std::string exitAttributes;        // sgr0
  std::string enterBold;             // bold
  std::string enterBlink;            // blink
  std::string enterReverse;          // rev
  std::string enterLineDrawing;      // smacs
  std::string exitLineDrawing;       // rmacs
  std::string enableLineDrawing;     // enacs
  std::string lineDrawingPairs;      // acsc: an ACS letter and the terminal's character, in pairs
  std::string originalColors;        // op
  std::string autoMarginsOff;        // rmam
  std::string autoMarginsOn;         // smam
  std::string exitInsertMode;        // rmir
  std::string hideCursor;            // civis
  std::string normalCursor;          // cnorm
  std::string visibleCursor;         // cvvis
  std::string resetCursorShape;      // Se
  std::string enterAlternateScreen;  // smcup
  std::string exitAlternateScreen;   // rmcup
  std::string keypadOn;              // smkx
  std::string keypadOff;             // rmkx
  std::string carriageReturn;        // cr
  std::string audibleBell;           // bel
  std::string flashScreen;           // flash

  int colors = -1;                   // colors
  int noColorVideo = 0;              // ncv: the attributes that colours turn off, as a bit mask
  int entryRows = -1;                // lines
  int entryColumns = -1;             // cols
  bool autoMargins = false;          // am
  bool lastColumnWaits = false;      // xenl: a character in the last column does not wrap yet
  bool moveKeepsAttributes = false;  // msgr: the cursor may move with attributes set
  bool eraseWithBackground = false;  // bce: erased cells take the background colour
};

// Loads the terminfo entry of terminal type `type` for the terminal `fd`; false when there is
// none the program can use, with `error` the errno value that kept it from being read (no
// descriptor or no memory left for it), or 0 when it is missing or unusable.
bool loadTerminfo(const char* type, int fd, int& error);
// Frees the loaded entry, if any.
void unloadTerminfo();

// A string capability of the loaded entry by its terminfo name, padding taken out; empty when
// the entry does not have it, or when no entry is loaded.
std::string terminfoString(const char* name);

// The capabilities above, from the loaded entry.
TerminalCapabilities loadedCapabilities();

// `capability` with its parameters filled in, padding taken out; empty when it cannot be.
std::string formatCapability(const std::string& capability, int p1 = 0, int p2 = 0, int p3 = 0,
                             int p4 = 0, int p5 = 0, int p6 = 0, int p7 = 0, int p8 = 0,
                             int p9 = 0);

}  // namespace qm
