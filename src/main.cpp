#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "app/LogAnswers.h"
#include "app/MessageSink.h"
#include "app/NamedLog.h"
#include "app/Program.h"
#include "app/ViewMode.h"
#include "console/Console.h"
#include "console/Display.h"
#include "host/LocaleEncoding.h"
#include "host/OutOfMemory.h"
#include "host/PosixFileSystem.h"
#include "host/StandardOutput.h"
#include "host/SystemError.h"
#include "host/TerminfoTerminal.h"

namespace {

constexpr int kUsageStatus = 2;

// "quarrymark: MESSAGE" on standard error; MESSAGE is fit for the terminal already.
void say(const std::string& message) {
  std::fprintf(stderr, "quarrymark: %s\n", message.c_str());
}

// The same for a message that quotes outside text (a path, an argument, the system's words): its
// control bytes are shown escaped.
void complain(std::string_view message) {
  say(qm::escapedForLocale(message));
}

int show(const std::string& text) {
  qm::StandardOutput out;
  int error = 0;
  // A failed write, for instance to a full disk, has to show in the exit status, or a calling
  // script would take the missing text for success.
  if (out.write(text, error)) return 0;
  say("write error: " + qm::errorText(error));
  return kUsageStatus;
}

// The answers' messages, on standard error.
class StandardErrorMessages : public qm::MessageSink {
public:
  void say(std::string_view message) override { complain(message); }
};

int runAnswer(const qm::CommandLine& line) {
  qm::PosixFileSystem fileSystem;
  const qm::AnswerRequest request{line, isatty(STDOUT_FILENO) == 1, qm::localeEncoding()};
  qm::StandardOutput out;
  StandardErrorMessages messages;
  return qm::answerLogs(fileSystem, request, out, messages);
}

// The log named for a screen, opened before the terminal is taken and never created: one that
// cannot be used is a command-line error, said here.
std::optional<qm::NamedLog> openScreenLog(qm::FileSystem& fileSystem, std::string_view given) {
  std::string failure;
  const std::string path = qm::NamedLog::screenPath(fileSystem, given, failure);
  if (path.empty()) {
    complain(failure);
    return std::nullopt;
  }
  qm::NamedLog log = qm::NamedLog::open(fileSystem, path);
  if (!log.isOpen()) {
    complain(log.failure());
    return std::nullopt;
  }
  return std::optional<qm::NamedLog>(std::move(log));
}

int runView(const qm::CommandLine& line) {
  qm::setOutOfMemoryStatus(1);
  qm::PosixFileSystem fileSystem;
  std::optional<qm::NamedLog> log =
      openScreenLog(fileSystem, line.logs.empty() ? qm::kCallersFileName : line.logs.front());
  if (!log) return kUsageStatus;
  std::string why;
  auto terminal = qm::TerminfoTerminal::open(why);
  if (!terminal) {
    say(why);  // escaped by the terminal
    return 1;
  }
  try {
    qm::Display display(*terminal);
    qm::ViewMode(
        display, fileSystem, std::move(*log),
        line.ignoreCase ? qm::RecordMatcher::Case::ignored : qm::RecordMatcher::Case::exact)
        .run();
  } catch (const qm::TerminalLost& lost) {
    terminal->restore();
    say(lost.what());
    return 1;
  } catch (const std::bad_alloc&) {
    terminal->restore();
    qm::sayOutOfMemory();
    return 1;
  }
  terminal->restore();
  return 0;
}

int runScreen(const qm::CommandLine& line) {
  qm::setOutOfMemoryStatus(1);
  qm::PosixFileSystem fileSystem;
  qm::LogPlace place;
  if (!line.logs.empty()) {
    const std::optional<qm::NamedLog> log = openScreenLog(fileSystem, line.logs.front());
    if (!log) return kUsageStatus;
    place = qm::LogPlace::named(log->path());
  }

  std::string why;
  auto terminal = qm::TerminfoTerminal::open(why);
  if (!terminal) {
    say(why);  // escaped by the terminal
    return 1;
  }

  qm::Console console(*terminal);
  const qm::Session session{.console = console,
                            .fileSystem = fileSystem,
                            .redirected = !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO),
                            .log = place,
                            .searchCase = line.ignoreCase ? qm::RecordMatcher::Case::ignored
                                                          : qm::RecordMatcher::Case::exact};

  qm::ProgramOutcome outcome;
  try {
    outcome = qm::runProgram(session);
  } catch (const qm::TerminalLost& lost) {
    terminal->restore();
    say(lost.what());
    return 1;
  }
  terminal->restore();
  std::fputs(outcome.standardOutput.c_str(), stdout);
  std::fflush(stdout);
  if (!outcome.failure.empty()) complain(outcome.failure);
  return outcome.exitStatus;
}

int run(int argc, char** argv) {
  // Only the character set matters here; loading the other categories costs start-up time.
  std::setlocale(LC_CTYPE, "");

  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const qm::CommandLine line = qm::parseCommandLine(arguments);
  switch (line.action) {
    case qm::CommandLine::Action::showHelp:
      return show(qm::usageText());
    case qm::CommandLine::Action::showVersion:
      return show(qm::versionText());
    case qm::CommandLine::Action::usageError:
      complain(line.error);
      std::fputs(std::string(qm::helpPointer()).c_str(), stderr);
      return kUsageStatus;
    case qm::CommandLine::Action::answer:
      return runAnswer(line);
    case qm::CommandLine::Action::view:
      return runView(line);
    case qm::CommandLine::Action::runScreen:
      break;
  }
  return runScreen(line);
}

}  // namespace

// Out of memory anywhere, the terminal (if taken) is given back on the way here.
int main(int argc, char** argv) {
  if (!qm::setAsideMemoryReserve()) {
    qm::sayOutOfMemory();
    return kUsageStatus;
  }
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    qm::sayOutOfMemory();
    return qm::outOfMemoryStatus();
  }
}
