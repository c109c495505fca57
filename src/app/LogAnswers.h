#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/CalendarDate.h"
#include "app/FileSystem.h"
#include "app/MessageSink.h"
#include "app/TextSink.h"
#include "codec/OutsideText.h"

namespace qm {

// What the command line asks of the logs it names, as it was read (CommandLine).
struct AnswerOptions {
  // The logs named, as given: files, directories holding CALLERS, "-" for standard input; none:
  // CALLERS in the current directory. The screen and the viewer take one at most.
  std::vector<std::string> logs;
  // The texts of --find and --caller, exactly as given: no trimming, no quoting rules.
  std::optional<std::string> findText;
  std::optional<std::string> callerText;
  std::optional<CalendarDate> since;
  std::optional<CalendarDate> until;
  bool ignoreCase = false;
  bool session = false;  // each session holding a match, whole
  bool count = false;
  bool json = false;
  bool follow = false;
};

// The options, and how the answers are written where they go.
struct AnswerRequest : AnswerOptions {
  // Each answer written as soon as it is whole (for a person watching), rather than in pieces.
  bool eager = false;
  // How standard output is read: record bytes as their glyphs in UTF-8, else as ASCII.
  TextEncoding encoding = TextEncoding::utf8;
};

// The answers of the command line: each log answered in turn, in the order given, with the one
// walk over its sessions (SessionWalk) that tells one answer, the matches of the chosen sessions
// (MatchesAnswer) or the sessions themselves (SessionsAnswer); with several logs each line for
// people begins "PATH:". What goes wrong is said on `messages` and the next log is answered all
// the same. Then, with --follow, the one log followed (LogFollower). Returns grep's exit status:
// 2 if any log failed, else 0 if anything was found, else 1.
int answerLogs(FileSystem& fileSystem, const AnswerRequest& request, TextSink& out,
               MessageSink& messages);

}  // namespace qm
