#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AnswerRuns.h"
#include "CallerLogs.h"
#include "FakeFileSystem.h"
#include "app/AnswerOutcome.h"
#include "app/LogAnswers.h"

namespace qm {
namespace {

using test::record;
using Messages = std::vector<std::string>;
using Change = std::function<void(test::FakeFileSystem&)>;

Change append(const std::string& bytes) {
  return [bytes](test::FakeFileSystem& files) { files.callers().bytes += bytes; };
}

// What a follow wrote: the answer, then what each change of the log added, and its messages.
struct Followed {
  std::vector<std::string> parts;
  Messages messages;
  int status = 0;
};

Followed follow(AnswerRequest request, const std::string& log, const std::vector<Change>& changes) {
  test::FakeFileSystem files;
  files.callers().bytes = log;
  request.follow = true;
  test::StringSink out;
  test::RecordedMessages messages;
  Followed followed;
  std::size_t seen = 0;
  std::size_t next = 0;
  const auto takePart = [&] {
    followed.parts.push_back(out.text().substr(seen));
    seen = out.text().size();
  };
  // Each wait: what the last look wrote, then the next change.
  files.onEachWatchWait([&] {
    takePart();
    if (next == changes.size()) return false;
    changes[next++](files);
    return true;
  });
  followed.status = answerLogs(files, request, out, messages);
  followed.messages = messages.lines;
  return followed;
}

AnswerRequest finding(const std::string& text) {
  AnswerRequest request;
  request.findText = text;
  return request;
}

const std::string kAnn = record("ANN ARBOR  03-20-87 08:00");
const std::string kUpload = record("     Uploaded   X.ZIP");
const std::string kLoggedOff = record("     Logged off");
// The follow ends when the test's changes do: its watch then fails.
const std::string kEnd = "CALLERS: Operation canceled";

TEST(LogFollower, WritesEachNewMatchWithItsLogonRecordAsTheLogGrows) {
  const std::string download = record("     Downloaded X.ZIP");
  const Followed followed =
      follow(finding("X.ZIP"), kAnn + kUpload,
             {append(download), append(download.substr(0, 20)), append(download.substr(20)),
              append(record("CAROL COLE") + download), append(kLoggedOff)});
  const std::vector<std::string> expected = {
      "match 2      Uploaded   X.ZIP\nlogon 1 ANN ARBOR  03-20-87 08:00\n",
      "match 3      Downloaded X.ZIP\nlogon 1 ANN ARBOR  03-20-87 08:00\n",
      "",  // a partial record waits until it is whole
      "match 4      Downloaded X.ZIP\nlogon 1 ANN ARBOR  03-20-87 08:00\n",
      "match 6      Downloaded X.ZIP\nlogon 5 CAROL COLE\n",
      "",
  };
  EXPECT_EQ(followed.parts, expected);
  EXPECT_EQ(followed.messages, Messages{kEnd});
  EXPECT_EQ(followed.status, AnswerOutcome::kTrouble);
}

// Records the host writes between the answer and the watch's start are answered all the same.
TEST(LogFollower, AnswersWhatCameBeforeItsWatch) {
  test::FakeFileSystem files;
  files.callers().bytes = kAnn + kUpload;
  // The answer reads the log first; the follow then looks for the newest session's logon.
  files.beforeEachRead([&files](int readsBefore) {
    if (readsBefore == 1) files.callers().bytes += record("     Downloaded X.ZIP");
  });
  AnswerRequest request = finding("X.ZIP");
  request.follow = true;
  test::StringSink out;
  test::RecordedMessages messages;
  std::string atFirstWait;
  files.onEachWatchWait([&] {
    atFirstWait = out.text();
    return false;
  });
  answerLogs(files, request, out, messages);
  EXPECT_EQ(atFirstWait,
            "match 2      Uploaded   X.ZIP\nlogon 1 ANN ARBOR  03-20-87 08:00\n"
            "match 3      Downloaded X.ZIP\nlogon 1 ANN ARBOR  03-20-87 08:00\n");
}

// A log empty when the follow begins (a purge has just made it) is followed from its start.
TEST(LogFollower, FollowsALogThatIsEmptyAtFirst) {
  const Followed followed = follow(finding("X.ZIP"), "", {append(kAnn + kUpload)});
  const std::vector<std::string> expected = {
      "", "match 2      Uploaded   X.ZIP\nlogon 1 ANN ARBOR  03-20-87 08:00\n"};
  EXPECT_EQ(followed.parts, expected);
  EXPECT_EQ(followed.messages, Messages{kEnd});
}

// A log that shrinks or is replaced is said once, and followed from the end of what it then
// holds, within the session its records end in.
TEST(LogFollower, GoesOnFromTheEndOfALogThatShrankOrWasReplaced) {
  const Followed followed =
      follow(finding("X.ZIP"), kAnn + kUpload + record("BOB BOW") + kUpload,
             {[](test::FakeFileSystem& files) { files.callers().bytes.resize(2 * kRecordLength); },
              append(kUpload),
              [](test::FakeFileSystem& files) {
                files.replace("CALLERS").bytes = record("DAVE DOE") + kUpload;
              },
              append(kUpload)});
  const std::string answer =
      "match 4      Uploaded   X.ZIP\nlogon 3 BOB BOW\n"
      "match 2      Uploaded   X.ZIP\nlogon 1 ANN ARBOR  03-20-87 08:00\n";
  const std::vector<std::string> expected = {
      answer,
      "",
      "match 3      Uploaded   X.ZIP\nlogon 1 ANN ARBOR  03-20-87 08:00\n",
      "",  // what the new file held before it was followed is not new
      "match 3      Uploaded   X.ZIP\nlogon 1 DAVE DOE\n",
  };
  EXPECT_EQ(followed.parts, expected);
  EXPECT_EQ(followed.messages, (Messages{"CALLERS: shrank; going on from its end",
                                         "CALLERS: replaced; going on from its end", kEnd}));
}

// With --caller alone, each new record of a chosen session: added to the session written last,
// or written headed by its logon record.
TEST(LogFollower, WritesEachNewRecordOfAChosenSession) {
  AnswerRequest request;
  request.callerText = "ANN";
  const Followed followed = follow(request, kAnn + kUpload + record("BOB BOW"),
                                   {append(kLoggedOff), append(kAnn + kUpload), append(kLoggedOff),
                                    append(record("BOB BOW") + kUpload)});
  const std::string answer =
      "logon 1 ANN ARBOR  03-20-87 08:00\n"
      "      2      Uploaded   X.ZIP\n";
  const std::string newSession =
      "\n"
      "logon 5 ANN ARBOR  03-20-87 08:00\n"
      "      6      Uploaded   X.ZIP\n";
  const std::vector<std::string> expected = {
      answer,
      "",  // BOB's session
      newSession, "      7      Logged off\n", "",
  };
  EXPECT_EQ(followed.parts, expected);

  // The newest session, which the answer wrote first of all, with an older one below it: its
  // new records are headed by its logon record.
  const Followed newest = follow(request, kAnn + kUpload + kAnn + kUpload, {append(kLoggedOff)});
  EXPECT_EQ(newest.parts.at(1),
            "\n"
            "logon 3 ANN ARBOR  03-20-87 08:00\n"
            "      5      Logged off\n");

  request.json = true;
  const Followed json = follow(request, kAnn, {append(kUpload)});
  EXPECT_EQ(json.parts.at(1),
            R"({"log":"CALLERS","logon":{"record":1,"text":"ANN ARBOR  03-20-87 08:00",)"
            R"("name":"ANN ARBOR","date":"1987-03-20","time":"08:00"},"records":[)"
            R"({"record":2,"text":"     Uploaded   X.ZIP","match":false}]})"
            "\n");
}

// With --session, a session is written when it first holds a match, its earlier records too.
TEST(LogFollower, WritesASessionWhenItFirstHoldsAMatch) {
  AnswerRequest request = finding("X.ZIP");
  request.session = true;
  const Followed followed = follow(request, kAnn + kLoggedOff,
                                   {append(record("BOB BOW") + record("     Read messages")),
                                    append(kUpload), append(kLoggedOff)});
  const std::vector<std::string> expected = {
      "",
      "",
      "logon 3 BOB BOW\n"
      "      4      Read messages\n"
      "match 5      Uploaded   X.ZIP\n",
      "      6      Logged off\n",
  };
  EXPECT_EQ(followed.parts, expected);
}

}  // namespace
}  // namespace qm
