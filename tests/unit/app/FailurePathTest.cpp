#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "app/FailurePath.h"
#include "console/Failure.h"

namespace qm::test {
namespace {

TEST(FailurePath, MessageLineNamesTheModuleAndTheAddress) {
  // The upper 16 bits go before the colon and the lower 16 behind it, each as four hex digits with
  // leading zeros: 0x1B0400A7 gives 1B04:00A7.
  EXPECT_EQ(failureLine("Bad record number", 0x1B0400A7),
            "Bad record number in module QUARRYMK at address 1B04:00A7");
  EXPECT_EQ(failureLine("Illegal function call", 0x00000005),
            "Illegal function call in module QUARRYMK at address 0000:0005");
}

const std::regex kAccessErrorLine(
    "Path/File access error in module QUARRYMK at address [0-9A-F]{4}:[0-9A-F]{4}");

TEST(FailurePath, FailureShowsItsMessageWaitsForAKeyAndExitsWithStatusOne) {
  AppHarness app;
  app.files.fail(FakeFileSystem::Call::openExisting, EISDIR);
  app.terminal.type({"2", "x"});  // "x" is typed ahead and must not dismiss the message
  app.terminal.look();
  app.terminal.type("y");
  const ProgramOutcome outcome = app.run();

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.failure, "CALLERS: Is a directory");
  EXPECT_EQ(outcome.standardOutput, "");
  EXPECT_EQ(app.terminal.discards(), 1);
  EXPECT_EQ(app.terminal.keysLeft(), 0u);

  const Screen& shown = app.terminal.lastWait();
  EXPECT_TRUE(std::regex_match(trimmedRow(shown, 1), kAccessErrorLine)) << trimmedRow(shown, 1);
  EXPECT_EQ(trimmedRow(shown, 2), "");
  EXPECT_EQ(trimmedRow(shown, 3), "Hit any key to return to system");
  EXPECT_EQ(app.files.openHandles(), 0u);
}

TEST(FailurePath, RedirectedRunWritesTheMessageWithoutAKeyWait) {
  AppHarness app;
  app.files.fail(FakeFileSystem::Call::openExisting, EISDIR);
  app.terminal.type("1");
  app.terminal.type(KeyValue(1, key::kEnter));
  const ProgramOutcome outcome = app.run(/*redirected=*/true);
  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.failure, "CALLERS: Is a directory");
  const std::vector<std::string> rows = trimmedRows(app.console.screen());
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
    return std::regex_match(row, kAccessErrorLine);
  }));
  EXPECT_EQ(app.terminal.discards(), 0);
  for (int row = 1; row <= kScreenRows; ++row) {
    EXPECT_EQ(trimmedRow(app.console.screen(), row).find("Hit any key"), std::string::npos);
  }
}

TEST(FailurePath, CtrlCInTheLineEditorBreaksBehindTheTypedText) {
  AppHarness app;
  app.terminal.type("1");
  app.terminal.typeText("abc");
  app.terminal.type(KeyValue(1, key::kCtrlC));
  app.terminal.look();
  app.terminal.type(" ");
  const ProgramOutcome outcome = app.run();

  EXPECT_EQ(outcome.exitStatus, 1);
  EXPECT_EQ(outcome.standardOutput, "*Break*\n");
  EXPECT_EQ(outcome.failure, "");
  const Screen& shown = app.terminal.lastWait();
  EXPECT_EQ(rowText(shown, 21, 34, 12), "? abc*Break*");
  EXPECT_EQ(trimmedRow(shown, 22), "");
  EXPECT_EQ(trimmedRow(shown, 23), "Hit any key to return to system");
}

}  // namespace
}  // namespace qm::test
