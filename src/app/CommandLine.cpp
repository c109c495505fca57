#include "app/CommandLine.h"

#include <optional>

#ifndef QUARRYMARK_VERSION
#error "QUARRYMARK_VERSION must be defined by the build"
#endif

namespace qm {
namespace {

enum class Option {
  find,
  caller,
  since,
  until,
  session,
  count,
  json,
  follow,
  ignoreCase,
  view,
  help,
  version,
};

// How an option is written on the command line, and which option it is.
struct OptionForm {
  std::string_view longName;
  char shortName;  // 0: none
  bool takesArgument;
  Option option;
};

constexpr OptionForm kOptions[] = {
    {"find", 'f', true, Option::find},
    {"caller", 'u', true, Option::caller},
    {"since", 'S', true, Option::since},
    {"until", 'U', true, Option::until},
    {"session", 's', false, Option::session},
    {"count", 'c', false, Option::count},
    {"json", 0, false, Option::json},
    {"follow", 'F', false, Option::follow},
    {"ignore-case", 'i', false, Option::ignoreCase},
    {"view", 0, false, Option::view},
    {"help", 'h', false, Option::help},
    {"version", 'V', false, Option::version},
};

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

class Parser {
public:
  explicit Parser(std::span<const std::string_view> arguments) : arguments_(arguments) {}

  CommandLine run() {
    // The position moves on inside the body, because an option may take the following argument
    // too. Stopping at done_ means "--help --bogus" shows the help, while "--bogus --help" is a
    // usage error.
    for (next_ = 0; next_ < arguments_.size() && !done_;) {
      const std::string_view argument = arguments_[next_++];
      // A lone "-" is taken as a log name, and so is an empty argument, since it does not start
      // with a dash.
      if (optionsEnded_ || argument == "-" || !argument.starts_with('-')) {
        takeLog(argument);
      } else if (argument == "--") {
        optionsEnded_ = true;
      } else if (argument.starts_with("--")) {
        takeLongOption(argument.substr(2));
      } else {
        takeShortOptions(argument.substr(1));
      }
    }
    // Skipped once an action is fixed, so that finish cannot overwrite it.
    if (!done_) finish();
    return line_;
  }

private:
  void takeLog(std::string_view argument) { line_.logs.emplace_back(argument); }

  void takeLongOption(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = text.substr(equals + 1);

    const OptionForm* form = longOption(name);
    if (form == nullptr) return;
    if (!form->takesArgument && value)
      return fail("option " + quotedName(*form) + " takes no argument");
    if (form->takesArgument && !value && !(value = nextArgument())) {
      return fail("option " + quotedName(*form) + " needs an argument");
    }
    apply(*form, value);
  }

  // The option `name` is the whole or a prefix of; null after a failure when there is none.
  const OptionForm* longOption(std::string_view name) {
    const OptionForm* found = nullptr;
    int candidates = 0;
    for (const OptionForm& form : kOptions) {
      // A full name wins at once, even if it were also the start of a longer one.
      if (form.longName == name) return &form;
      // An empty name, as in "--=x", would otherwise be a prefix of every option; it is reported
      // as unknown.
      if (!name.empty() && form.longName.starts_with(name)) {
        found = &form;
        ++candidates;
      }
    }
    if (candidates == 1) return found;
    fail((candidates == 0 ? "unknown option " : "ambiguous option ") +
         quoted("--" + std::string(name)));
    return nullptr;
  }

  void takeShortOptions(std::string_view group) {
    // Checking done_ here ends "-hx" at the help, before "x" can be reported as unknown.
    for (std::size_t at = 0; at < group.size() && !done_; ++at) {
      const OptionForm* form = shortOption(group[at]);
      if (form == nullptr) return fail("unknown option " + quoted(std::string("-") + group[at]));
      if (!form->takesArgument) {
        apply(*form, std::nullopt);
        continue;
      }
      // The rest of the group is the argument, or else the next argument is.
      std::optional<std::string_view> value;
      // "-if TEXT" sets the case option and then takes TEXT from the next argument, while "-fi"
      // searches for "i". An "=" is not special here: "-f=x" searches for "=x".
      if (at + 1 < group.size()) {
        value = group.substr(at + 1);
      } else if (!(value = nextArgument())) {
        return fail("option " + quoted(std::string("-") + group[at]) + " needs an argument");
      }
      return apply(*form, value);
    }
  }

  static const OptionForm* shortOption(char name) {
    for (const OptionForm& form : kOptions) {
      // Options without a short form hold 0, which must not match a NUL character in the group.
      if (form.shortName != 0 && form.shortName == name) return &form;
    }
    return nullptr;
  }

  std::optional<std::string_view> nextArgument() {
    if (next_ == arguments_.size()) return std::nullopt;
    return arguments_[next_++];
  }

  void apply(const OptionForm& form, std::optional<std::string_view> value) {
    switch (form.option) {
      case Option::find:
        return takeText(form, line_.findText, *value);
      case Option::caller:
        return takeText(form, line_.callerText, *value);
      case Option::since:
        return takeDate(form, line_.since, *value);
      case Option::until:
        return takeDate(form, line_.until, *value);
      case Option::session:
        line_.session = true;
        break;
      case Option::count:
        line_.count = true;
        break;
      case Option::json:
        line_.json = true;
        break;
      case Option::follow:
        line_.follow = true;
        break;
      case Option::ignoreCase:
        line_.ignoreCase = true;
        break;
      case Option::view:
        viewGiven_ = true;
        break;
      case Option::help:
        return stop(CommandLine::Action::showHelp);
      case Option::version:
        return stop(CommandLine::Action::showVersion);
    }
  }

  void takeText(const OptionForm& form, std::optional<std::string>& text, std::string_view value) {
    if (text) return fail(givenTwice(form));
    text = std::string(value);
  }

  void takeDate(const OptionForm& form, std::optional<CalendarDate>& date, std::string_view value) {
    if (date) return fail(givenTwice(form));
    date = parseCalendarDate(value);
    if (!date) {
      fail("invalid date " + quoted(value) + " for " + quotedName(form) +
           ": give YYYY-MM-DD or MM-DD-YY");
    }
  }

  static std::string quotedName(const OptionForm& form) {
    return quoted("--" + std::string(form.longName));
  }
  static std::string givenTwice(const OptionForm& form) {
    return "option " + quotedName(form) + " given more than once";
  }

  // The rules between options, once all are read.
  void finish() {
    const bool answer = line_.findText || line_.callerText || line_.since || line_.until;
    if (viewGiven_ && answer) return fail(viewWithAnswer());
    line_.action = answer       ? CommandLine::Action::answer
                   : viewGiven_ ? CommandLine::Action::view
                                : CommandLine::Action::runScreen;
    if (answer) return answerRules();
    for (const auto& [given, name] : {std::pair{line_.json, "json"},
                                      {line_.session, "session"},
                                      {line_.count, "count"},
                                      {line_.follow, "follow"}}) {
      if (given) {
        return fail("option '--" + std::string(name) +
                    "' needs '--find', '--caller', '--since' or '--until'");
      }
    }
    if (line_.logs.size() > 1) fail("more than one LOG: " + quoted(line_.logs[1]));
  }

  std::string viewWithAnswer() const {
    const char* asked = line_.findText     ? "find"
                        : line_.callerText ? "caller"
                        : line_.since      ? "since"
                                           : "until";
    return "options '--view' and '--" + std::string(asked) + "' do not go together";
  }

  void answerRules() {
    if (line_.session && !line_.findText) {
      return fail("option '--session' works only with '--find'");
    }
    if (line_.count && line_.json) return fail("options '--count' and '--json' do not go together");
    if (!line_.follow) return;
    if (line_.count) return fail("options '--follow' and '--count' do not go together");
    if (line_.logs.size() > 1) return fail("option '--follow' follows one LOG, not several");
    if (!line_.logs.empty() && line_.logs.front() == "-") {
      fail("option '--follow' follows a LOG file, not standard input");
    }
  }

  // Fields filled in before the error keep their values, so the action has to be looked at first.
  void fail(std::string error) {
    line_.error = std::move(error);
    stop(CommandLine::Action::usageError);
  }

  void stop(CommandLine::Action action) {
    line_.action = action;
    done_ = true;
  }

  std::span<const std::string_view> arguments_;
  std::size_t next_ = 0;
  bool optionsEnded_ = false;
  bool viewGiven_ = false;
  bool done_ = false;
  CommandLine line_;
};

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  return Parser(arguments).run();
}

std::string usageText() {
  return "Usage: quarrymark [--ignore-case] [LOG]\n"
         "       quarrymark --view [--ignore-case] [LOG]\n"
         "       quarrymark [--find TEXT] [--caller TEXT] [--since DATE] [--until DATE]\n"
         "                  [--session] [--count] [--json] [--follow] [--ignore-case]\n"
         "                  [LOG...]\n"
         "       quarrymark --help | --version\n"
         "\n"
         "Search and browse the CALLERS log of an RBBS 17.1A host on an 80x25 screen, or\n"
         "answer on standard output who uploaded or downloaded a file, what a caller did,\n"
         "what happened on a day. A session is a logon record (a record whose first byte\n"
         "is neither a blank nor NUL) and the records after it up to the next one.\n"
         "\n"
         "LOG is a callers log, a file or a directory holding CALLERS; it must exist.\n"
         "Without LOG: CALLERS in the current directory, which the screen creates empty\n"
         "when it is missing.\n"
         "- is standard input (a file, for the screens). Several LOGs are answered in\n"
         "turn, each line PATH:...\n"
         "\n"
         "  -f, --find TEXT    every record that holds TEXT, newest first, each with the\n"
         "                     logon record of its session (the caller); no screen\n"
         "  -u, --caller TEXT  only sessions whose logon record holds TEXT; without\n"
         "                     --find, those sessions whole\n"
         "  -S, --since DATE   only sessions logged on DATE or later (YYYY-MM-DD or\n"
         "  -U, --until DATE   MM-DD-YY), or on DATE or before\n"
         "  -s, --session      with --find: each session holding a match, whole\n"
         "  -c, --count        the number of matches, or of sessions\n"
         "      --json         one JSON object a line\n"
         "  -F, --follow       then print each new answer as the log grows (one LOG)\n"
         "  -i, --ignore-case  letters A-Z match a-z, in the answers and the searches\n"
         "      --view         view the log one record a row on the whole terminal,\n"
         "                     with jumps, searches and each record's session\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "\n"
         "Exit status: 0 after a quit, or when an answer found something; 1 when it\n"
         "found nothing, or after a failure on the screen; 2 for a wrong command line or\n"
         "a LOG that cannot be read.\n";
}

std::string versionText() {
  // The literals are joined at compile time, so QUARRYMARK_VERSION has to be a string literal.
  return "quarrymark " QUARRYMARK_VERSION "\n";
}

std::string_view helpPointer() {
  return "Try 'quarrymark --help' for more information.\n";
}

}  // namespace qm
