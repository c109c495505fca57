#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FakeFileSystem.h"
#include "app/NamedLog.h"
#include "host/PosixFileSystem.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// A log named on the command line, on the real file system: which path is opened, which one
// fails and why, and that nothing is ever created.
TEST(NamedLog, OpensAFileOrTheCallersFileOfADirectoryAndCreatesNothing) {
  std::string pattern = (fs::temp_directory_path() / "quarrymark-XXXXXX").string();
  // mkdtemp replaces the X characters in the string itself, so the root can be copied from it only
  // after the call.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::string root = pattern;
  fs::create_directories(root + "/logs");
  std::ofstream(root + "/logs/CALLERS") << std::string(64, 'A');
  std::ofstream(root + "/plain") << std::string(64, 'B');
  fs::create_directories(root + "/empty");
  fs::create_directories(root + "/nested/CALLERS");
  ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
  // Taken once the whole tree stands. The directory iterator promises no order, hence the sorting
  // here and below.
  const auto before = [&] {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
  }();

  struct Case {
    std::string given;
    std::string path;     // the file opened, or the one that failed
    std::string failure;  // empty: opened
  };
  // A directory is reported under the CALLERS path inside it, even when that path fails, whereas a
  // missing path is reported as given. A trailing slash must not be doubled.
  const Case cases[] = {
      {root + "/plain", root + "/plain", ""},
      {root + "/logs/CALLERS", root + "/logs/CALLERS", ""},
      {root + "/logs", root + "/logs/CALLERS", ""},
      {root + "/logs/", root + "/logs/CALLERS", ""},
      {root + "/missing", root + "/missing", "No such file or directory"},
      {root + "/missing/CALLERS", root + "/missing/CALLERS", "No such file or directory"},
      {root + "/plain/CALLERS", root + "/plain/CALLERS", "Not a directory"},
      {root + "/empty", root + "/empty/CALLERS", "No such file or directory"},
      {root + "/nested", root + "/nested/CALLERS", "Not a regular file"},
      {root + "/fifo", root + "/fifo", "Not a regular file"},
      {"/dev/null", "/dev/null", "Not a regular file"},
  };
  PosixFileSystem files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    const NamedLog log = NamedLog::open(files, c.given);
    EXPECT_EQ(log.isOpen(), c.failure.empty());
    EXPECT_EQ(log.path(), c.path);
    // For the empty directory the text is the root followed by "/empty/CALLERS: No such file or
    // directory".
    EXPECT_EQ(log.failure(), c.failure.empty() ? "" : c.path + ": " + c.failure);
  }
  std::vector<std::string> after;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    after.push_back(entry.path());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  fs::remove_all(root);
}

// `-` is standard input on the screens too, where it is a file they can read at any offset and
// open again; a file named - is reached as ./-.
TEST(NamedLog, StandardInputIsTheScreensLogWhereItIsAFile) {
  struct Case {
    const char* given;
    FileKind standardInput;
    int kindFails;  // an errno value, or 0
    std::string path;
    std::string failure;
  };
  const Case cases[] = {
      {"-", FileKind::regular, 0, "/dev/stdin", ""},
      {"-", FileKind::pipe, 0, "", "-: standard input is a pipe; the screens need a file"},
      {"-", FileKind::other, 0, "",
       "-: standard input is not a regular file; the screens need a file"},
      {"-", FileKind::regular, EBADF, "", "-: Bad file descriptor"},
      {"./-", FileKind::pipe, 0, "./-", ""},
      {"logs", FileKind::pipe, 0, "logs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given + std::string(" ") + std::to_string(static_cast<int>(c.standardInput)));
    test::FakeFileSystem files;
    files.standardInputFile().kind = c.standardInput;
    if (c.kindFails != 0) files.fail(test::FakeFileSystem::Call::kindOf, c.kindFails);
    std::string failure;
    EXPECT_EQ(NamedLog::screenPath(files, c.given, failure), c.path);
    EXPECT_EQ(failure, c.failure);
  }
}

}  // namespace
}  // namespace qm
