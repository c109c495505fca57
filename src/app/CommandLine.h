#pragma once

#include <span>
#include <string>
#include <string_view>

#include "app/LogAnswers.h"

namespace qm {

// What the command line asks for:
//
//   quarrymark [--ignore-case] [LOG]
//   quarrymark --view [--ignore-case] [LOG]
//   quarrymark [--find TEXT] [--caller TEXT] [--since DATE] [--until DATE]
//              [--session] [--count] [--json] [--follow] [--ignore-case] [LOG...]
//   quarrymark --help | --version
//
// Any of --find, --caller, --since and --until asks for an answer on standard output instead of
// the screen. Options and LOGs may come in any order; "--" ends the options. Short options may
// be grouped (-if TEXT), a short option's argument may follow it directly (-fTEXT) and a long
// one's after "=" (--find=TEXT); a long option may be shortened to any prefix that names only it.
struct CommandLine : AnswerOptions {
  enum class Action { runScreen, view, answer, showHelp, showVersion, usageError };

  Action action = Action::runScreen;
  // For usageError: what is wrong, one line, quoting the argument as given.
  std::string error;
};

// Reads the arguments that follow the program's name. Nothing here touches a file.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);

// The text of --help and of --version, each ending in a new line.
std::string usageText();
std::string versionText();
// The line that follows a usage error.
std::string_view helpPointer();

}  // namespace qm
