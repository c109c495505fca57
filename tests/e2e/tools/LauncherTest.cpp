// The launcher becomes the program beside it and leaves nothing of itself behind: the program
// runs as the same process, under the launcher's name, with its arguments, environment,
// descriptors, signal mask, ignored signals and exit status. The program here is cat, which
// prints what the kernel says of its own process.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr int kInheritedDescriptor = 5;

struct Outcome {
  pid_t pid = -1;
  int status = -1;
  std::string out;
  std::string err;
};

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string joinedWithNuls(const std::vector<std::string>& items) {
  std::string joined;
  for (const std::string& item : items)
    joined += item + '\0';
  return joined;
}

// The hex mask of a "Sig...:" line of /proc/PID/status.
unsigned long long signalMask(const std::string& status, const std::string& field) {
  const std::string::size_type at = status.find("\n" + field + ":\t");
  if (at == std::string::npos) return ~0ULL;
  return std::strtoull(status.c_str() + at + field.size() + 3, nullptr, 16);
}

// The pointers that execve takes: the strings, then a null.
std::vector<char*> nullTerminated(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& text : strings)
    pointers.push_back(const_cast<char*>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

unsigned long long bitOf(int signal) {
  return 1ULL << (signal - 1);
}

class LauncherTest : public testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "e2e-launch-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    launcher_ = dir_ / "quarrymark";
    fs::copy_file(QM_E2E_LAUNCHER, launcher_);
    fs::create_directory(dir_ / "program");
  }

  void TearDown() override { fs::remove_all(dir_); }

  void placeProgram(const fs::path& program) {
    fs::create_symlink(program, dir_ / "program" / "quarrymark");
  }

  // Runs the launcher with ARGUMENTS (argv[0] first) and ENVIRONMENT alone, SIGQUIT ignored,
  // SIGUSR2 blocked and /dev/null open on descriptor 5, its output into files.
  Outcome run(const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment) {
    std::vector<char*> argv = nullTerminated(arguments);
    std::vector<char*> envp = nullTerminated(environment);
    const fs::path out = dir_ / "out";
    const fs::path err = dir_ / "err";
    Outcome outcome;
    outcome.pid = fork();
    if (outcome.pid == 0) {
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGUSR2);
      sigprocmask(SIG_SETMASK, &blocked, nullptr);
      signal(SIGQUIT, SIG_IGN);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, kInheritedDescriptor);
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDERR_FILENO);
      execve(launcher_.c_str(), argv.data(), envp.data());
      _exit(126);
    }
    waitpid(outcome.pid, &outcome.status, 0);
    outcome.out = contents(out);
    outcome.err = contents(err);
    return outcome;
  }

  fs::path dir_;
  fs::path launcher_;
};

TEST_F(LauncherTest, BecomesTheProgramWithAllItWasGiven) {
  placeProgram("/bin/cat");
  const std::vector<std::string> arguments = {"./odd name", "/proc/self/status",
                                              "/proc/self/cmdline", "/proc/self/environ",
                                              "/proc/self/fdinfo/5"};
  const std::vector<std::string> environment = {"TERM=tmux-256color", "B=two words", "C="};
  const Outcome outcome = run(arguments, environment);

  ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.err;
  EXPECT_EQ(WEXITSTATUS(outcome.status), 0) << outcome.err;
  const std::string& out = outcome.out;
  EXPECT_EQ(out.rfind("Name:\tquarrymark\n", 0), 0U) << out;
  EXPECT_NE(out.find("\nPid:\t" + std::to_string(outcome.pid) + "\n"), std::string::npos) << out;
  EXPECT_EQ(signalMask(out, "SigBlk"), bitOf(SIGUSR2)) << out;
  EXPECT_NE(signalMask(out, "SigIgn") & bitOf(SIGQUIT), 0U) << out;
  // The arguments, then the environment, each exactly, then the descriptor's fdinfo.
  EXPECT_NE(out.find(joinedWithNuls(arguments) + joinedWithNuls(environment) + "pos:"),
            std::string::npos)
      << out;
}

TEST_F(LauncherTest, EndsWithTheProgramsExitStatus) {
  placeProgram("/bin/sh");
  const Outcome outcome = run({"./quarrymark", "-c", "exit 42"}, {});
  ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.err;
  EXPECT_EQ(WEXITSTATUS(outcome.status), 42);
  EXPECT_EQ(outcome.err, "");
}

TEST_F(LauncherTest, WithoutTheProgramSaysSoAndEndsWith127) {
  const Outcome outcome = run({"./quarrymark"}, {});
  ASSERT_TRUE(WIFEXITED(outcome.status));
  EXPECT_EQ(WEXITSTATUS(outcome.status), 127);
  EXPECT_EQ(outcome.err, "e2e_launch: cannot run " + (dir_ / "program" / "quarrymark").string() +
                             ": No such file or directory\n");
}

}  // namespace
