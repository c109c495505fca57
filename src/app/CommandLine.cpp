#include "app/CommandLine.h"

#include <optional>

#ifndef QUARRYMARK_VERSION
#error "QUARRYMARK_VERSION must be defined by the build"
#endif

namespace qm {
namespace {

enum class Option { find, ignoreCase, json, view, help, version };

// How an option is written on the command line, and which option it is.
struct OptionForm {
  std::string_view longName;
  char shortName;  // 0: none
  bool takesArgument;
  Option option;
};

constexpr OptionForm kOptions[] = {
    {"find", 'f', true, Option::find},  {"ignore-case", 'i', false, Option::ignoreCase},
    {"json", 0, false, Option::json},   {"view", 0, false, Option::view},
    {"help", 'h', false, Option::help}, {"version", 'V', false, Option::version},
};

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

class Parser {
public:
  explicit Parser(std::span<const std::string_view> arguments) : arguments_(arguments) {}

  CommandLine run() {
    for (next_ = 0; next_ < arguments_.size() && !done_;) {
      const std::string_view argument = arguments_[next_++];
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
    if (!done_) finish();
    return line_;
  }

private:
  void takeLog(std::string_view argument) {
    if (line_.log) return fail("more than one LOG: " + quoted(argument));
    line_.log = std::string(argument);
  }

  void takeLongOption(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    std::optional<std::string_view> value;
    if (equals != std::string_view::npos) value = text.substr(equals + 1);

    const OptionForm* form = longOption(name);
    if (form == nullptr) return;
    const std::string spelled = "--" + std::string(form->longName);
    if (!form->takesArgument && value)
      return fail("option " + quoted(spelled) + " takes no argument");
    if (form->takesArgument && !value && !(value = nextArgument())) {
      return fail("option " + quoted(spelled) + " needs an argument");
    }
    apply(*form, value);
  }

  // The option `name` is the whole or a prefix of; null after a failure when there is none.
  const OptionForm* longOption(std::string_view name) {
    const OptionForm* found = nullptr;
    int candidates = 0;
    for (const OptionForm& form : kOptions) {
      if (form.longName == name) return &form;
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
    for (std::size_t at = 0; at < group.size() && !done_; ++at) {
      const OptionForm* form = shortOption(group[at]);
      if (form == nullptr) return fail("unknown option " + quoted(std::string("-") + group[at]));
      if (!form->takesArgument) {
        apply(*form, std::nullopt);
        continue;
      }
      // The rest of the group is the argument, or else the next argument is.
      std::optional<std::string_view> value;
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
        if (findGiven_) return fail("option '--find' given more than once");
        findGiven_ = true;
        line_.findText = std::string(*value);
        break;
      case Option::ignoreCase:
        line_.ignoreCase = true;
        break;
      case Option::json:
        line_.json = true;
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

  void finish() {
    if (viewGiven_ && findGiven_) return fail("options '--view' and '--find' do not go together");
    if (line_.json && !findGiven_) return fail("option '--json' works only with '--find'");
    line_.action = findGiven_   ? CommandLine::Action::find
                   : viewGiven_ ? CommandLine::Action::view
                                : CommandLine::Action::runScreen;
  }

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
  bool findGiven_ = false;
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
         "       quarrymark --find TEXT [--ignore-case] [--json] [LOG]\n"
         "       quarrymark --view [--ignore-case] [LOG]\n"
         "       quarrymark --help | --version\n"
         "\n"
         "Search and browse the CALLERS log of an RBBS 17.1A host on an 80x25 screen, or\n"
         "list who uploaded or downloaded a file.\n"
         "\n"
         "LOG is the callers log, a file or a directory holding CALLERS; it must exist.\n"
         "Without LOG: CALLERS in the current directory, which the screen creates empty\n"
         "when it is missing.\n"
         "\n"
         "  -f, --find TEXT    list every record that holds TEXT, newest first, each with\n"
         "                     the logon record of its session (the caller); no screen\n"
         "  -i, --ignore-case  letters A-Z match a-z, with --find and in the searches\n"
         "      --json         with --find: one JSON object a line\n"
         "      --view         view the log one record a row on the whole terminal,\n"
         "                     with jumps, searches and each record's session\n"
         "  -h, --help         show this help and exit\n"
         "  -V, --version      show the version and exit\n"
         "\n"
         "Exit status: 0 after a quit, or when --find found a record; 1 when --find\n"
         "found none, or after a failure on the screen; 2 for a wrong command line or a\n"
         "LOG that cannot be read.\n";
}

std::string versionText() {
  return "quarrymark " QUARRYMARK_VERSION "\n";
}

std::string_view helpPointer() {
  return "Try 'quarrymark --help' for more information.\n";
}

}  // namespace qm
