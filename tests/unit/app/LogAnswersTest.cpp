#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnswerRuns.h"
#include "CallerLogs.h"
#include "FakeFileSystem.h"
#include "app/AnswerOutcome.h"
#include "app/LogAnswers.h"
#include "app/RecordReader.h"

namespace qm {
namespace {

using test::AnswerRun;
using test::record;
using Messages = std::vector<std::string>;

const std::string kFound = record("ANN ARBOR") + record("     Uploaded   X.ZIP");
const std::string kNone = record("BOB BOW") + record("     Logged off");

AnswerRequest findIn(std::vector<std::string> logs, bool count = false) {
  AnswerRequest request;
  request.findText = "X.ZIP";
  request.count = count;
  request.logs = std::move(logs);
  return request;
}

// Several logs: each answered in the order given, its lines behind its name; one that fails is
// said, and the others answered all the same; the status is 2 if any failed, else 0 if any
// found something.
TEST(LogAnswers, AnswerSeveralLogsInTurnWithGrepsStatuses) {
  struct Case {
    std::vector<std::string> logs;
    int status;
    std::string output;
    Messages messages;
  };
  const Case cases[] = {
      {{"found", "none"},
       AnswerOutcome::kFound,
       "found:match 2      Uploaded   X.ZIP\nfound:logon 1 ANN ARBOR\n",
       {}},
      {{"none", "none"}, AnswerOutcome::kNothingFound, "", {}},
      {{"none", "missing", "found"},
       AnswerOutcome::kTrouble,
       "found:match 2      Uploaded   X.ZIP\nfound:logon 1 ANN ARBOR\n",
       {"missing: No such file or directory"}},
      {{"missing", "none"}, AnswerOutcome::kTrouble, "", {"missing: No such file or directory"}},
      {{"found", "found"},
       AnswerOutcome::kFound,
       "found:match 2      Uploaded   X.ZIP\nfound:logon 1 ANN ARBOR\n"
       "found:match 2      Uploaded   X.ZIP\nfound:logon 1 ANN ARBOR\n",
       {}},
      // One log: no names.
      {{"found"}, AnswerOutcome::kFound, "match 2      Uploaded   X.ZIP\nlogon 1 ANN ARBOR\n", {}},
  };
  for (const Case& c : cases) {
    test::FakeFileSystem files;
    files.file("found").bytes = kFound;
    files.file("none").bytes = kNone;
    const AnswerRun run = test::runAnswers(files, findIn(c.logs));
    SCOPED_TRACE(c.logs.size());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.messages, c.messages);
  }
  test::FakeFileSystem files;
  files.file("found").bytes = kFound;
  files.file("none").bytes = kNone;
  EXPECT_EQ(test::runAnswers(files, findIn({"found", "none", "missing"}, true)).output,
            "found:1\nnone:0\n");
}

// The answer of `request` with its JSON's "log" named `name` where it was `CALLERS`, and its
// messages without the name of the log that begins them.
struct AnswerOf {
  std::string output;
  int status;
  Messages said;
};
AnswerOf renamedAnswer(const AnswerRun& run, std::string_view was, std::string_view name) {
  AnswerOf answer{run.output, run.status, {}};
  const std::string from = std::string(R"("log":")") + std::string(was) + '"';
  const std::string to = std::string(R"("log":")") + std::string(name) + '"';
  for (std::size_t at = 0; (at = answer.output.find(from, at)) != std::string::npos;
       at += to.size())
    answer.output.replace(at, from.size(), to);
  for (const std::string& message : run.messages)
    answer.said.push_back(message.substr(was.size()));
  return answer;
}

// Standard input, and a pipe named as the log (a FIFO, `<(cmd)`), are read once, from their
// start to their end, and answered as the same bytes in a file are.
TEST(LogAnswers, AnswerStandardInputAsAFile) {
  std::string log;
  for (int n = 1; n <= 9000; ++n) {
    log += record(n % 7 == 1 ? "CALLER " + std::to_string(n) + "  01-0" +
                                   std::to_string(n % 9 + 1) + "-87 10:00"
                  : n % 5 == 0 ? "     Uploaded X.ZIP " + std::to_string(n)
                               : "     Read messages");
  }
  log += "     Uploaded X.ZIP partial";
  struct Case {
    const char* what;
    AnswerRequest request;
  };
  std::vector<Case> cases;
  cases.push_back({"the matches", findIn({})});
  cases.push_back({"the matches, as JSON", findIn({})});
  cases.back().request.json = true;
  cases.push_back({"each session holding a match", findIn({})});
  cases.back().request.session = true;
  cases.push_back({"the sessions of a day", {}});
  cases.back().request.since = cases.back().request.until = CalendarDate{1987, 1, 3};
  cases.push_back({"a count", findIn({}, true)});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeFileSystem files;
    files.callers().bytes = log;
    const AnswerRun fromFile = test::runAnswers(files, c.request);
    ASSERT_FALSE(fromFile.output.empty());
    const AnswerOf expected = renamedAnswer(fromFile, "CALLERS", "CALLERS");
    for (const std::string_view name : {"-", "fifo"}) {
      SCOPED_TRACE(name);
      test::FakeFileSystem streams;
      streams.standardInputFile().bytes = log;
      streams.file("fifo").bytes = log;
      streams.file("fifo").kind = FileKind::pipe;
      c.request.logs = {std::string(name)};
      const AnswerRun fromStream = test::runAnswers(streams, c.request);
      // The same answer, but for the name of the log.
      const std::string_view named = name == "-" ? "(standard input)" : name;
      const AnswerOf answer = renamedAnswer(fromStream, named, "CALLERS");
      EXPECT_TRUE(answer.output == expected.output) << fromStream.output.substr(0, 400);
      EXPECT_EQ(answer.status, expected.status);
      EXPECT_EQ(answer.said, expected.said);
      EXPECT_EQ(streams.calls(test::FakeFileSystem::Call::readNext),
                static_cast<int>(log.size() / RecordReader::kBlockBytes + 1))
          << "read once, to its end";
      EXPECT_EQ(streams.calls(test::FakeFileSystem::Call::readAt), 0);
    }
  }
  // With several logs, standard input is named as grep names it.
  test::FakeFileSystem files;
  files.standardInputFile().bytes = kFound;
  files.file("none").bytes = kNone;
  const AnswerRun prefixed = test::runAnswers(files, findIn({"none", "-"}));
  EXPECT_EQ(prefixed.output,
            "(standard input):match 2      Uploaded   X.ZIP\n"
            "(standard input):logon 1 ANN ARBOR\n");
  AnswerRequest json = findIn({"-"});
  json.json = true;
  test::FakeFileSystem again;
  again.standardInputFile().bytes = kFound;
  const std::string named = R"x({"log":"(standard input)",)x";
  EXPECT_EQ(test::runAnswers(again, json).output.substr(0, named.size()), named);
}

// A pipe named as the log is made a stream that waits for its writer, as cat reads one; with
// --follow it is refused before that, as standard input is, and nothing read.
TEST(LogAnswers, APipeIsReadAsAStreamAndNeverFollowed) {
  test::FakeFileSystem files;
  files.file("fifo").bytes = kFound;
  files.file("fifo").kind = FileKind::pipe;
  AnswerRequest request = findIn({"fifo"});
  EXPECT_EQ(test::runAnswers(files, request).status, AnswerOutcome::kFound);
  EXPECT_EQ(files.calls(test::FakeFileSystem::Call::streamFrom), 1);
  EXPECT_EQ(files.openHandles(), 0u);

  test::FakeFileSystem followed;
  followed.file("fifo").bytes = kFound;
  followed.file("fifo").kind = FileKind::pipe;
  request.follow = true;
  const AnswerRun run = test::runAnswers(followed, request);
  EXPECT_EQ(run.status, AnswerOutcome::kTrouble);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.messages, Messages{"fifo: a pipe is read once; --follow follows a file"});
  EXPECT_EQ(followed.calls(test::FakeFileSystem::Call::streamFrom), 0);
  EXPECT_EQ(followed.calls(test::FakeFileSystem::Call::readNext), 0);
  EXPECT_EQ(followed.openHandles(), 0u);
}

// A length that is no whole number of records is said once, with the byte count; the answer
// and the status stay as they are.
TEST(LogAnswers, SayOnceThatALengthIsNoWholeNumberOfRecords) {
  test::FakeFileSystem files;
  files.callers().bytes = kFound + "     Uploaded   X.ZIP 2";
  const AnswerRun run = test::runAnswers(files, findIn({}));
  EXPECT_EQ(run.messages, Messages{"CALLERS: 151 bytes is not a whole number of 64-byte records"});
  EXPECT_EQ(run.status, AnswerOutcome::kFound);
  EXPECT_EQ(run.output,
            "match 3      Uploaded   X.ZIP 2\nlogon 1 ANN ARBOR\n"
            "match 2      Uploaded   X.ZIP\nlogon 1 ANN ARBOR\n");
}

// A path with control bytes in it is escaped where it heads a line for people, and written as a
// JSON string in JSON; the log is the path as given.
TEST(LogAnswers, NameEachLogAsItWasGivenAndFitToBeShown) {
  test::FakeFileSystem files;
  files.file("a\x1b]0;x\x07").bytes = kFound;
  files.file("b\xff\"").bytes = kFound;
  AnswerRequest request = findIn({"a\x1b]0;x\x07", "b\xff\""});
  EXPECT_EQ(test::runAnswers(files, request).output,
            "a\\x1B]0;x\\x07:match 2      Uploaded   X.ZIP\na\\x1B]0;x\\x07:logon 1 ANN ARBOR\n"
            "b\\xFF\":match 2      Uploaded   X.ZIP\nb\\xFF\":logon 1 ANN ARBOR\n");
  request.json = true;
  const std::string json = test::runAnswers(files, request).output;
  const std::string first = R"({"log":"a\u001b]0;x\u0007",)";
  EXPECT_EQ(json.substr(0, first.size()), first);
  EXPECT_NE(json.find(R"({"log":"b\ufffd\"",)"), std::string::npos) << json;
}

}  // namespace
}  // namespace qm
