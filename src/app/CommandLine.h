#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm {

// What the command line asks for:
//
//   quarrymark [--ignore-case] [LOG]
//   quarrymark --find TEXT [--ignore-case] [--json] [LOG]
//   quarrymark --view [--ignore-case] [LOG]
//   quarrymark --help | --version
//
// Options and LOG may come in any order; "--" ends the options. Short options may be grouped
// (-if TEXT), a short option's argument may follow it directly (-fTEXT) and a long one's after
// "=" (--find=TEXT); a long option may be shortened to any prefix that names only it.
struct CommandLine {
  enum class Action { runScreen, find, view, showHelp, showVersion, usageError };

  Action action = Action::runScreen;
  // The log named on the command line; none: CALLERS in the current directory.
  std::optional<std::string> log;
  // --find's text, exactly as given: no trimming, no quoting rules.
  std::string findText;
  bool ignoreCase = false;
  bool json = false;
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
