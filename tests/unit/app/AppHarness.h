#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "MemoryFileSystem.h"
#include "ScreenText.h"
#include "ScriptedTerminal.h"
#include "app/CallersFile.h"
#include "app/Program.h"
#include "app/ProgramState.h"
#include "console/Console.h"

namespace qm::test {

// One record's 64 bytes: `text` padded with blanks.
inline std::string record(const std::string& text) {
  std::string bytes = text.substr(0, kRecordLength);
  bytes.resize(kRecordLength, ' ');
  return bytes;
}

// A log of `count` records "CALLER 0001 ..." numbered from 1, `extra` put into the given ones.
inline std::string numberedLog(int count,
                               const std::vector<std::pair<int, std::string>>& extra = {}) {
  std::string log;
  for (int n = 1; n <= count; ++n) {
    char text[65];
    std::snprintf(text, sizeof text, "CALLER %05d ON AT 12-23-86 21:14", n);
    std::string line = text;
    for (const auto& [at, words] : extra) {
      if (at == n) line += " " + words;
    }
    log += record(line);
  }
  return log;
}

// The text a record line leaves on its row: the number in columns 1 to 6 and the record from
// column 7, or for a wider number the record right behind the number's trailing blank.
inline std::string recordLineText(long long number, const std::string& recordBytes) {
  std::string head = " " + std::to_string(number) + " ";
  if (head.size() < 6) head.resize(6, ' ');
  return head + recordBytes;
}

// The program with a scripted keyboard and an in-memory current directory.
struct AppHarness {
  MemoryFileSystem files;
  ScriptedTerminal terminal;
  Console console{terminal};
  ProgramState state{files};

  ProgramOutcome run(bool redirected = false) { return runProgram(console, state, redirected); }
};

}  // namespace qm::test
