#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/CalendarDate.h"
#include "app/CommandLine.h"

namespace qm {
namespace {

using Action = CommandLine::Action;

// The views borrow their characters from `arguments`, which must therefore outlive the call; the
// array of views itself is gone on return.
CommandLine parse(const std::vector<std::string>& arguments) {
  std::vector<std::string_view> views(arguments.begin(), arguments.end());
  return parseCommandLine(views);
}

struct Accepted {
  std::vector<std::string> arguments;
  Action action;
  std::vector<std::string> logs;
  std::optional<std::string> findText;
  bool ignoreCase;
  bool json;
};

TEST(CommandLine, ReadsEveryAcceptedForm) {
  const std::optional<std::string> none;
  using Logs = std::vector<std::string>;
  const Accepted cases[] = {
      {{}, Action::runScreen, {}, none, false, false},
      {{"logs/CALLERS"}, Action::runScreen, {"logs/CALLERS"}, none, false, false},
      {{"-i", "logs"}, Action::runScreen, {"logs"}, none, true, false},
      {{"logs", "--ignore-case"}, Action::runScreen, {"logs"}, none, true, false},
      {{"--find", "VSCAN9.EXE"}, Action::answer, {}, "VSCAN9.EXE", false, false},
      {{"-f", "VSCAN9.EXE", "--json", "-i", "log"},
       Action::answer,
       {"log"},
       "VSCAN9.EXE",
       true,
       true},
      {{"log", "--find=A,B"}, Action::answer, {"log"}, "A,B", false, false},
      {{"-fX.ZIP"}, Action::answer, {}, "X.ZIP", false, false},
      {{"-if", "x.zip"}, Action::answer, {}, "x.zip", true, false},
      {{"-ifx.zip"}, Action::answer, {}, "x.zip", true, false},
      {{"--fi", "X", "--ig", "--js"}, Action::answer, {}, "X", true, true},
      // The text is taken as it is: quotes, commas, blanks, an empty text, a leading dash.
      {{"--find", "\"A, B\" "}, Action::answer, {}, "\"A, B\" ", false, false},
      {{"--find", "  Uploaded"}, Action::answer, {}, "  Uploaded", false, false},
      {{"--find", ""}, Action::answer, {}, "", false, false},
      {{"--find="}, Action::answer, {}, "", false, false},
      {{"-f", "-i"}, Action::answer, {}, "-i", false, false},
      {{"--find", "--", "--", "--"}, Action::answer, {"--"}, "--", false, false},
      {{"--", "-i"}, Action::runScreen, {"-i"}, none, false, false},
      {{"-"}, Action::runScreen, {"-"}, none, false, false},
      // An answer takes several logs, standard input among them.
      {{"-f", "X", "one", "-", "--", "-two"},
       Action::answer,
       Logs{"one", "-", "-two"},
       "X",
       false,
       false},
      {{"--view"}, Action::view, {}, none, false, false},
      {{"-i", "--vi", "logs"}, Action::view, {"logs"}, none, true, false},
      {{"--help"}, Action::showHelp, {}, none, false, false},
      {{"-h", "--bogus"}, Action::showHelp, {}, none, false, false},
      {{"log", "-V"}, Action::showVersion, {"log"}, none, false, false},
      {{"--vers"}, Action::showVersion, {}, none, false, false},
  };
  for (const Accepted& c : cases) {
    const CommandLine line = parse(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments)
      shown += "[" + argument + "]";
    SCOPED_TRACE(shown);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.logs, c.logs);
    EXPECT_EQ(line.findText, c.findText);
    EXPECT_EQ(line.ignoreCase, c.ignoreCase);
    EXPECT_EQ(line.json, c.json);
    EXPECT_EQ(line.error, "");
  }
}

// The options of the answers about sessions, each alone and together.
TEST(CommandLine, ReadsTheSessionOptions) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> callerText;
    std::optional<CalendarDate> since;
    std::optional<CalendarDate> until;
    bool session;
    bool count;
    bool follow;
  };
  const std::optional<std::string> noText;
  const std::optional<CalendarDate> noDate;
  const CalendarDate march20{1987, 3, 20};
  const Case cases[] = {
      {{"--caller", "JUDY MEYER"}, "JUDY MEYER", noDate, noDate, false, false, false},
      {{"-u", "SMITH", "-"}, "SMITH", noDate, noDate, false, false, false},
      {{"--since", "1987-03-20"}, noText, march20, noDate, false, false, false},
      {{"-U03-20-87"}, noText, noDate, march20, false, false, false},
      {{"-S", "03-20-1987", "--until=2001-01-31"},
       noText,
       march20,
       CalendarDate{2001, 1, 31},
       false,
       false,
       false},
      {{"-f", "X", "-s"}, noText, noDate, noDate, true, false, false},
      {{"-f", "X", "--session", "--count"}, noText, noDate, noDate, true, true, false},
      {{"-csf", "X"}, noText, noDate, noDate, true, true, false},
      {{"-u", "ANN", "-F", "log"}, "ANN", noDate, noDate, false, false, true},
      {{"--cal=", "--fol"}, "", noDate, noDate, false, false, true},
  };
  for (const Case& c : cases) {
    const CommandLine line = parse(c.arguments);
    SCOPED_TRACE(c.arguments.front());
    EXPECT_EQ(line.action, Action::answer) << line.error;
    EXPECT_EQ(line.callerText, c.callerText);
    EXPECT_EQ(line.since, c.since);
    EXPECT_EQ(line.until, c.until);
    EXPECT_EQ(line.session, c.session);
    EXPECT_EQ(line.count, c.count);
    EXPECT_EQ(line.follow, c.follow);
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
      {{"--json"}, "option '--json' needs '--find', '--caller', '--since' or '--until'"},
      {{"-s"}, "option '--session' needs '--find', '--caller', '--since' or '--until'"},
      {{"-c", "log"}, "option '--count' needs '--find', '--caller', '--since' or '--until'"},
      {{"-F"}, "option '--follow' needs '--find', '--caller', '--since' or '--until'"},
      {{"--view", "--json"}, "option '--json' needs '--find', '--caller', '--since' or '--until'"},
      {{"--view", "-f", "X"}, "options '--view' and '--find' do not go together"},
      {{"-S", "1987-03-20", "--view"}, "options '--view' and '--since' do not go together"},
      {{"--view=yes"}, "option '--view' takes no argument"},
      {{"--view", "a", "b"}, "more than one LOG: 'b'"},
      {{"-f", "A", "-f", "B"}, "option '--find' given more than once"},
      {{"-u", "A", "--caller=B"}, "option '--caller' given more than once"},
      {{"-S", "1987-03-20", "-S", "1987-03-21"}, "option '--since' given more than once"},
      {{"one", "two"}, "more than one LOG: 'two'"},
      {{"-i", "one", "--", "two"}, "more than one LOG: 'two'"},
      {{"--since", "87-03-20"},
       "invalid date '87-03-20' for '--since': give YYYY-MM-DD or MM-DD-YY"},
      {{"-U", "1987-02-29"},
       "invalid date '1987-02-29' for '--until': give YYYY-MM-DD or MM-DD-YY"},
      {{"-u", "X", "--since="}, "invalid date '' for '--since': give YYYY-MM-DD or MM-DD-YY"},
      {{"-u", "X", "-s"}, "option '--session' works only with '--find'"},
      {{"-f", "X", "-c", "--json"}, "options '--count' and '--json' do not go together"},
      {{"-f", "X", "-F", "-c"}, "options '--follow' and '--count' do not go together"},
      {{"-f", "X", "-F", "a", "b"}, "option '--follow' follows one LOG, not several"},
      {{"-f", "X", "-F", "-"}, "option '--follow' follows a LOG file, not standard input"},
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
  for (const char* option :
       {"--find TEXT",  "-f,",       "--caller TEXT", "-u,",   "--since DATE", "-S,",
        "--until DATE", "-U,",       "--session",     "-s,",   "--count",      "-c,",
        "--follow",     "-F,",       "--ignore-case", "-i,",   "--json",       "--help",
        "-h,",          "--version", "-V,",           "[LOG]", "[LOG...]",     "Exit status"}) {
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
