#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/LogWatch.h"
#include "host/InotifyLogWatch.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Built with the sanitizers, whose runtime needs descriptors of its own: with none to spare,
// UndefinedBehaviorSanitizer's check of an object's type fails and reports every object as of
// no type.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A directory of its own for each test, holding the log `CALLERS` and the watch on it.
class InotifyLogWatch : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quarrymark-watch-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    write(log(), "ANN ARBOR");
    watch_ = watchLog(log().string());
    ASSERT_EQ(watch_->untoldBecause(), 0);
    ASSERT_GE(watch_->descriptor(), 0);
  }
  void TearDown() override {
    watch_.reset();
    fs::remove_all(directory_);
  }

  fs::path log() const { return directory_ / "CALLERS"; }
  fs::path beside(const char* name) const { return directory_ / name; }

  static void write(const fs::path& path, const std::string& bytes,
                    std::ios::openmode mode = std::ios::trunc) {
    std::ofstream(path, std::ios::binary | std::ios::out | mode) << bytes;
  }
  static void append(const fs::path& path, const std::string& bytes) {
    write(path, bytes, std::ios::app);
  }

  // Whether the watch's descriptor turns readable: at once, or within a limit far above what
  // the kernel takes (a failure guard, not a pace).
  bool readable(int waitMs = 10000) const {
    pollfd wait{watch_->descriptor(), POLLIN, 0};
    return ::poll(&wait, 1, waitMs) == 1;
  }
  // A change was told: the descriptor turned readable, and takeChanges says so.
  void expectChangeTold(const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(readable()) << "no change told";
    EXPECT_TRUE(watch_->takeChanges());
  }
  // Nothing was told: takeChanges says no change (the descriptor may have woken for another
  // file of the directory), and it took in all there was.
  void expectNothingTold(const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(watch_->takeChanges());
    EXPECT_FALSE(readable(0));
  }

  fs::path directory_;
  std::unique_ptr<LogWatch> watch_;
};

TEST_F(InotifyLogWatch, TellsOfEveryKindOfChangeToTheLog) {
  expectNothingTold("before any change");
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"an append", [&] { append(log(), "     Uploaded X.ZIP"); }},
      {"a truncation", [&] { fs::resize_file(log(), 0); }},
      {"a rewrite in place", [&] { write(log(), "BEN BOW"); }},
      {"another file renamed over the log",
       [&] {
         write(beside("CALLERS.new"), "CAROL");
         fs::rename(beside("CALLERS.new"), log());
       }},
      {"an append to that file", [&] { append(log(), "     Logged off"); }},
      {"the log removed", [&] { fs::remove(log()); }},
      {"a new log made", [&] { write(log(), "DAVE DOE"); }},
      {"an append to the new log", [&] { append(log(), "     Downloaded A.ZIP"); }},
      {"the log moved away", [&] { fs::rename(log(), beside("CALLERS.old")); }},
      {"a new log moved in",
       [&] {
         write(beside("CALLERS.tmp"), "EVE");
         fs::rename(beside("CALLERS.tmp"), log());
       }},
      {"an append to the one moved in", [&] { append(log(), "     Logged off"); }},
  };
  for (const auto& [what, change] : changes) {
    change();
    expectChangeTold(what);
    expectNothingTold(std::string("after ") + what);
  }
  // The file moved away is no longer the log.
  append(beside("CALLERS.old"), "     Logged off");
  expectNothingTold("an append to the file moved away");
}

TEST_F(InotifyLogWatch, IsNotWokenByOtherFilesBesideTheLog) {
  write(beside("CALLERS.1"), "ANN");
  append(beside("CALLERS.1"), "     Logged off");
  fs::rename(beside("CALLERS.1"), beside("CALLERS.2"));
  fs::remove(beside("CALLERS.2"));
  expectNothingTold("changes to other files");
}

TEST_F(InotifyLogWatch, WaitsUntilTheLogChanges) {
  append(log(), "     Uploaded X.ZIP");
  int error = 0;
  EXPECT_TRUE(watch_->waitForChange(error));
  EXPECT_EQ(error, 0);
  expectNothingTold("after the wait took the change in");
}

// Without a descriptor to spare for inotify the watch looks at the log now and then, and says
// why.
TEST_F(InotifyLogWatch, LooksNowAndThenWhereItCannotBeTold) {
  if (kSanitized) GTEST_SKIP() << "no descriptor to spare for the sanitizers' runtime";
  rlimit limits{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
  const int lowestFree = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit none = limits;
  none.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
  const std::unique_ptr<LogWatch> looking = watchLog(log().string());
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limits), 0);
  EXPECT_EQ(looking->untoldBecause(), EMFILE);
  EXPECT_EQ(looking->descriptor(), -1);
  EXPECT_TRUE(looking->takeChanges());
}

}  // namespace
}  // namespace qm
