#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace qm {
namespace {

using Action = CommandLine::Action;

CommandLine parse(const std::vector<std::string>& arguments) {
  std::vector<std::string_view> views(arguments.begin(), arguments.end());
  return parseCommandLine(views);
}

struct Accepted {
  std::vector<std::string> arguments;
  Action action;
  std::optional<std::string> log;
  std::string findText;
  bool ignoreCase;
  bool json;
};

TEST(CommandLine, ReadsEveryAcceptedForm) {
  const std::optional<std::string> none;
  const Accepted cases[] = {
      {{}, Action::runScreen, none, "", false, false},
      {{"logs/CALLERS"}, Action::runScreen, "logs/CALLERS", "", false, false},
      {{"-i", "logs"}, Action::runScreen, "logs", "", true, false},
      {{"logs", "--ignore-case"}, Action::runScreen, "logs", "", true, false},
      {{"--find", "VSCAN9.EXE"}, Action::find, none, "VSCAN9.EXE", false, false},
      {{"-f", "VSCAN9.EXE", "--json", "-i", "log"}, Action::find, "log", "VSCAN9.EXE", true, true},
      {{"log", "--find=A,B"}, Action::find, "log", "A,B", false, false},
      {{"-fX.ZIP"}, Action::find, none, "X.ZIP", false, false},
      {{"-if", "x.zip"}, Action::find, none, "x.zip", true, false},
      {{"-ifx.zip"}, Action::find, none, "x.zip", true, false},
      {{"--fi", "X", "--ig", "--js"}, Action::find, none, "X", true, true},
      // The text is taken as it is: quotes, commas, blanks, an empty text, a leading dash.
      {{"--find", "\"A, B\" "}, Action::find, none, "\"A, B\" ", false, false},
      {{"--find", "  Uploaded"}, Action::find, none, "  Uploaded", false, false},
      {{"--find", ""}, Action::find, none, "", false, false},
      {{"--find="}, Action::find, none, "", false, false},
      {{"-f", "-i"}, Action::find, none, "-i", false, false},
      {{"--find", "--", "--", "--"}, Action::find, "--", "--", false, false},
      {{"--", "-i"}, Action::runScreen, "-i", "", false, false},
      {{"-"}, Action::runScreen, "-", "", false, false},
      {{"--view"}, Action::view, none, "", false, false},
      {{"-i", "--vi", "logs"}, Action::view, "logs", "", true, false},
      {{"--help"}, Action::showHelp, none, "", false, false},
      {{"-h", "--bogus"}, Action::showHelp, none, "", false, false},
      {{"log", "-V"}, Action::showVersion, "log", "", false, false},
      {{"--vers"}, Action::showVersion, none, "", false, false},
  };
  for (const Accepted& c : cases) {
    const CommandLine line = parse(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments)
      shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.log, c.log);
    EXPECT_EQ(line.findText, c.findText);
    EXPECT_EQ(line.ignoreCase, c.ignoreCase);
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(line.error, "");
  }
}

TEST(CommandLine, RefusesWithAOneLineReason) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-ix"}, "unknown option '-x'"},
      {{"-j"}, "unknown option '-j'"},
      {{"--find"}, "option '--find' needs an argument"},
      {{"--fi"}, "option '--find' needs an argument"},
      {{"log", "-f"}, "option '-f' needs an argument"},
      {{"-if"}, "option '-f' needs an argument"},
      {{"--json=yes", "--find", "X"}, "option '--json' takes no argument"},
      {{"--help=me"}, "option '--help' takes no argument"},
      {{"--json"}, "option '--json' works only with '--find'"},
      {{"--view", "--json"}, "option '--json' works only with '--find'"},
      {{"--view", "-f", "X"}, "options '--view' and '--find' do not go together"},
      {{"--view=yes"}, "option '--view' takes no argument"},
      {{"--v"}, "ambiguous option '--v'"},
      {{"-f", "A", "-f", "B"}, "option '--find' given more than once"},
      {{"one", "two"}, "more than one LOG: 'two'"},
      {{"-f", "X", "one", "--", "two"}, "more than one LOG: 'two'"},
      // The first fault ends the reading: a later --help is not reached.
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
  };
  for (const auto& [arguments, error] : cases) {
    const CommandLine line = parse(arguments);
    EXPECT_EQ(line.action, Action::usageError) << error;
    EXPECT_EQ(line.error, error);
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionNamesTheProgram) {
  const std::string help = usageText();
  for (const char* option : {"--find TEXT", "-f,", "--ignore-case", "-i,", "--json", "--view",
                             "--help", "-h,", "--version", "-V,", "[LOG]", "Exit status"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  for (std::size_t start = 0, end; start < help.size(); start = end + 1) {
    end = help.find('\n', start);
    EXPECT_LT(end - start, 80u) << help.substr(start, end - start);
  }
  EXPECT_EQ(versionText().rfind("quarrymark ", 0), 0u);
  EXPECT_EQ(versionText().back(), '\n');
}

}  // namespace
}  // namespace qm
