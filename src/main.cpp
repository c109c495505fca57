#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "app/PosixFileSystem.h"
#include "app/Program.h"
#include "console/Console.h"
#include "terminal/CursesTerminal.h"

int main() {
  // Only the character set matters here; loading the other categories costs start-up time.
  std::setlocale(LC_CTYPE, "");

  std::string why;
  auto terminal = qm::CursesTerminal::open(why);
  if (!terminal) {
    std::fprintf(stderr, "quarrymark: %s\n", why.c_str());
    return 1;
  }

  qm::PosixFileSystem fileSystem;
  qm::Console console(*terminal);
  const qm::Session session{.console = console,
                            .fileSystem = fileSystem,
                            .redirected = !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)};

  qm::ProgramOutcome outcome;
  try {
    outcome = qm::runProgram(session);
  } catch (const qm::TerminalLost& lost) {
    terminal->restore();
    std::fprintf(stderr, "quarrymark: %s\n", lost.what());
    return 1;
  }
  terminal->restore();
  std::fputs(outcome.standardOutput.c_str(), stdout);
  std::fflush(stdout);
  return outcome.exitStatus;
}
