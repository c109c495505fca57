#pragma once

#include <string>
#include <vector>

#include "CallerLogs.h"
#include "FakeFileSystem.h"
#include "ScreenText.h"
#include "ScriptedTerminal.h"
#include "app/CallersFile.h"
#include "app/Program.h"
#include "app/Session.h"
#include "console/Console.h"
#include "console/KeyValue.h"

namespace qm::test {

// The text a record line leaves on its row: the number in columns 1 to 6 and the record from
// column 7, or for a wider number the record right behind the number's trailing blank.
inline std::string recordLineText(long long number, const std::string& recordBytes) {
  std::string head = " " + std::to_string(number) + " ";
  if (head.size() < 6) head.resize(6, ' ');
  return head + recordBytes;
}

// The program with a scripted keyboard and an in-memory current directory; `log` and
// `searchCase` as the command line may set them.
struct AppHarness {
  FakeFileSystem files;
  ScriptedTerminal terminal;
  Console console{terminal};
  LogPlace log;
  RecordMatcher::Case searchCase = RecordMatcher::Case::exact;

  // Types what starts a search for `text` at the menu: 1, the text at the prompt, Enter.
  void typeSearch(const std::string& text) {
    terminal.type("1");
    terminal.typeText(text);
    terminal.type(KeyValue(1, key::kEnter));
  }

  ProgramOutcome run(bool redirected = false) {
    return runProgram(Session{.console = console,
                              .fileSystem = files,
                              .redirected = redirected,
                              .log = log,
                              .searchCase = searchCase});
  }
};

}  // namespace qm::test
