// pty_drive: runs a command on a fresh pseudo-terminal with a scripted keyboard and measures it.
//
//   pty_drive [options] [steps] -- COMMAND [ARG...]
//
// Options:
//   --runs N          measured runs (default 5)
//   --warmup N        unmeasured runs before them (default 0)
//   --timeout SEC     a run still going after SEC seconds is killed and reported (default 120)
//   --cwd DIR         working directory of the command
//   --rows R --cols C window size (default 25 x 80)
//   --label NAME      first word of the summary line (default: the command's name)
//   --save-output F   writes what the last run printed to the terminal into F
//   --settle MS       quiet time that counts as "waiting for a key" before an --idle (default 500)
//   --verbose         one line per run on the standard error as well
//
// Steps, carried out in the order given:
//   --send KEYS       writes KEYS to the terminal at once (typed ahead); escapes: \r \n \t \e
//                     \xHH, and \\ for a backslash
//   --send-file F     the same with the bytes of file F
//   --await TEXT      waits until the command has written TEXT (escapes as for --send)
//   --answer          waits until the command has written something since the keys sent before
//                     it went out, then until it has printed nothing for --settle ms: the whole
//                     answer to those keys (a screen's frame)
//   --idle SEC        waits until the command has printed nothing for --settle ms, then leaves it
//                     alone for SEC seconds and measures the CPU time it used meanwhile
//
// The keys are typed all at once, with no pause between them; the command's output is drained
// throughout. The terminal starts with echo, line editing and CR-to-LF translation off, so that
// keys typed before the command sets its own modes reach it as typed.
//
// The summary line on the standard output holds key=value pairs: wall and CPU (user + system)
// seconds as median, min and max; the peak resident set of any run in KiB; the median of the
// bytes written to the terminal; for each --idle step the largest CPU time over the runs; the
// number of runs killed by the timeout and the last exit status. Exit status: 0, or 3 when a run
// timed out, 2 on a usage or system error.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not C++
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Step {
  enum class Kind { send, await, answer, idle };
  Kind kind;
  std::string keys;      // send; await: the text awaited
  double seconds = 0.0;  // idle
};

struct Options {
  int runs = 5;
  int warmup = 0;
  double timeoutSeconds = 120.0;
  std::string cwd;
  unsigned short rows = 25;
  unsigned short cols = 80;
  std::string label;
  std::string saveOutput;
  int settleMs = 500;
  bool verbose = false;
  std::vector<Step> steps;
  std::vector<std::string> command;
};

struct RunResult {
  double wallSeconds = 0.0;
  double cpuSeconds = 0.0;
  long maxRssKib = 0;
  std::size_t bytesWritten = 0;
  std::vector<double> idleCpuSeconds;
  bool timedOut = false;
  int status = 0;
  std::string output;
};

constexpr const char* kUsage = R"(usage: pty_drive [options] [steps] -- COMMAND [ARG...]
options: --runs N  --warmup N  --timeout SEC  --cwd DIR  --rows R  --cols C  --label NAME
         --save-output FILE  --settle MS  --verbose
steps, in order: --send KEYS (escapes \r \n \t \e \xHH \\)  --send-file FILE  --await TEXT
                 --answer  --idle SEC
)";

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "pty_drive: %s\n", why.c_str());
  std::exit(2);
}

[[noreturn]] void failErrno(const std::string& what) {
  fail(what + ": " + std::strerror(errno));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string unescape(const std::string& text) {
  std::string keys;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      keys += text[i];
      continue;
    }
    const char code = text[++i];
    switch (code) {
      case 'r':
        keys += '\r';
        break;
      case 'n':
        keys += '\n';
        break;
      case 't':
        keys += '\t';
        break;
      case 'e':
        keys += '\x1b';
        break;
      case '\\':
        keys += '\\';
        break;
      case 'x': {
        const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0) fail("\\x needs two hex digits in: " + text);
        keys += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        fail(std::string("unknown escape \\") + code + " in: " + text);
    }
  }
  return keys;
}

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double number(const std::string& option, const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || value < 0) fail(option + " needs a number, not " + text);
  return value;
}

Options parseOptions(int argc, char** argv) {
  Options options;
  int i = 1;
  auto value = [&](const std::string& option) -> const char* {
    if (i + 1 >= argc) fail(option + " needs a value");
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option == "--help" || option == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (option == "--runs") {
      options.runs = static_cast<int>(number(option, value(option)));
    } else if (option == "--warmup") {
      options.warmup = static_cast<int>(number(option, value(option)));
    } else if (option == "--timeout") {
      options.timeoutSeconds = number(option, value(option));
    } else if (option == "--cwd") {
      options.cwd = value(option);
    } else if (option == "--rows") {
      options.rows = static_cast<unsigned short>(number(option, value(option)));
    } else if (option == "--cols") {
      options.cols = static_cast<unsigned short>(number(option, value(option)));
    } else if (option == "--label") {
      options.label = value(option);
    } else if (option == "--save-output") {
      options.saveOutput = value(option);
    } else if (option == "--settle") {
      options.settleMs = static_cast<int>(number(option, value(option)));
    } else if (option == "--verbose") {
      options.verbose = true;
    } else if (option == "--send") {
      options.steps.push_back({Step::Kind::send, unescape(value(option))});
    } else if (option == "--send-file") {
      options.steps.push_back({Step::Kind::send, readWholeFile(value(option))});
    } else if (option == "--await") {
      options.steps.push_back({Step::Kind::await, unescape(value(option))});
    } else if (option == "--answer") {
      options.steps.push_back({Step::Kind::answer, {}});
    } else if (option == "--idle") {
      options.steps.push_back({Step::Kind::idle, {}, number(option, value(option))});
    } else {
      fail("unknown option " + option + " (the command follows --)\n" + kUsage);
    }
  }
  for (; i < argc; ++i)
    options.command.emplace_back(argv[i]);
  if (options.command.empty()) fail("no command given after --");
  if (options.runs < 1) fail("--runs must be 1 or more");
  if (options.label.empty()) {
    const std::string& name = options.command.front();
    options.label = name.substr(name.find_last_of('/') + 1);
  }
  return options;
}

double secondsOf(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time the process has used so far, from the scheduler's nanosecond count where the kernel
// keeps one, else from the clock ticks of /proc/PID/stat.
std::optional<double> processCpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long runNanoseconds = 0;
  if (schedstat >> runNanoseconds) return static_cast<double>(runNanoseconds) / 1e9;

  std::ifstream statFile("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(nameEnd + 1));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  // Field 3 (the state) is the first after the name; utime and stime are fields 14 and 15.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) utime = std::stoull(field);
    if (index == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void setNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) failErrno("fcntl");
}

// Keys typed before the command sets its own modes reach it unchanged.
void makeKeysPassUnchanged(int slave) {
  termios modes{};
  if (tcgetattr(slave, &modes) < 0) failErrno("tcgetattr");
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (tcsetattr(slave, TCSANOW, &modes) < 0) failErrno("tcsetattr");
}

[[noreturn]] void execOnTerminal(const Options& options, int master, int slave) {
  close(master);
  setsid();
  if (ioctl(slave, TIOCSCTTY, 0) < 0) _exit(126);
  for (int fd = 0; fd <= 2; ++fd)
    dup2(slave, fd);
  if (slave > 2) close(slave);
  if (!options.cwd.empty() && chdir(options.cwd.c_str()) < 0) _exit(126);
  setenv("TERM", "xterm-256color", 1);
  for (const char* name : {"LINES", "COLUMNS", "LESS", "LESSOPEN", "LESSCLOSE", "TMUX"}) {
    unsetenv(name);
  }
  std::vector<char*> argv;
  for (const std::string& word : options.command)
    argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  const std::string why =
      "pty_drive: cannot run " + options.command.front() + ": " + std::strerror(errno) + "\r\n";
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, why.data(), why.size());
  _exit(127);
}

int openPidFd(pid_t pid) {
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

// One run: the command on its own terminal, the steps carried out against it.
class Run {
public:
  Run(const Options& options, bool keepOutput) : options_(options), keepOutput_(keepOutput) {}

  RunResult go() {
    openTerminal();
    start_ = Clock::now();
    deadline_ = start_ + std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(options_.timeoutSeconds));
    child_ = fork();
    if (child_ < 0) failErrno("fork");
    if (child_ == 0) execOnTerminal(options_, master_, slave_);
    close(slave_);
    pidFd_ = openPidFd(child_);

    for (const Step& step : options_.steps) {
      if (exited_ || result_.timedOut) break;
      switch (step.kind) {
        case Step::Kind::send:
          pending_ += step.keys;
          break;
        case Step::Kind::await:
          await(step.keys);
          break;
        case Step::Kind::answer:
          answer();
          break;
        case Step::Kind::idle:
          idle(step.seconds);
          break;
      }
    }
    while (!exited_ && !result_.timedOut)
      pump(deadline_);
    finish();
    return result_;
  }

private:
  void openTerminal() {
    winsize size{};
    size.ws_row = options_.rows;
    size.ws_col = options_.cols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) < 0) failErrno("openpty");
    makeKeysPassUnchanged(slave_);
    setNonBlocking(master_);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
  }

  // Waits until the command has written `text` since the last await.
  void await(const std::string& text) {
    awaited_ = text;
    seen_.clear();
    while (!exited_ && !result_.timedOut && !awaitedSeen_)
      pump(deadline_);
    awaited_.clear();
    awaitedSeen_ = false;
  }

  void watchFor(const char* bytes, std::size_t count) {
    if (awaited_.empty() || awaitedSeen_) return;
    seen_.append(bytes, count);
    if (seen_.find(awaited_) != std::string::npos) {
      awaitedSeen_ = true;
    } else if (seen_.size() >= awaited_.size()) {
      seen_.erase(0, seen_.size() - awaited_.size() + 1);
    }
  }

  // Waits until the keys are out and the command has written something after them.
  void answer() {
    while (!exited_ && !result_.timedOut && !pending_.empty())
      pump(deadline_);
    const std::size_t before = result_.bytesWritten;
    while (!exited_ && !result_.timedOut && result_.bytesWritten == before)
      pump(deadline_);
    settle();
  }

  // Waits until the keys are out and the command has printed nothing for --settle ms.
  void settle() {
    const auto quiet = std::chrono::milliseconds(options_.settleMs);
    while (!exited_ && !result_.timedOut &&
           (!pending_.empty() || Clock::now() - lastOutput_ < quiet)) {
      pump(std::min(deadline_, std::max(lastOutput_ + quiet, Clock::now())));
    }
  }

  // Waits for the command to go quiet, then measures its CPU time over `seconds`.
  void idle(double seconds) {
    settle();
    if (exited_ || result_.timedOut) return;
    const std::optional<double> before = processCpuSeconds(child_);
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
    while (!exited_ && !result_.timedOut && Clock::now() < end)
      pump(std::min(end, deadline_));
    const std::optional<double> after = exited_ ? std::nullopt : processCpuSeconds(child_);
    result_.idleCpuSeconds.push_back(before && after ? *after - *before : -1.0);
  }

  // Writes pending keys, drains output and notices the command's end, until `until`.
  void pump(Clock::time_point until) {
    if (Clock::now() >= deadline_) {
      killOnTimeout();
      return;
    }
    pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0},
                     {pidFd_, POLLIN, 0}};
    const nfds_t count = pidFd_ >= 0 ? 2 : 1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    // Without a pidfd the command's end shows only as a hang-up, so look now and then.
    int timeout = static_cast<int>(std::max<long long>(0, left.count() + 1));
    if (pidFd_ < 0) timeout = std::min(timeout, 10);
    const int ready = poll(fds, count, timeout);
    if (ready < 0 && errno != EINTR) failErrno("poll");
    if (ready <= 0) {
      if (pidFd_ < 0) noticeExit(WNOHANG);
      return;
    }
    if (fds[0].revents & POLLOUT) writeKeys();
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) drain();
    if (count == 2 && (fds[1].revents & POLLIN)) noticeExit(0);
    if (masterClosed_ && !exited_) noticeExit(0);
  }

  void writeKeys() {
    const ssize_t written = write(master_, pending_.data(), pending_.size());
    if (written > 0) pending_.erase(0, static_cast<std::size_t>(written));
  }

  void drain() {
    char buffer[65536];
    for (;;) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) {
        result_.bytesWritten += static_cast<std::size_t>(got);
        if (keepOutput_) result_.output.append(buffer, static_cast<std::size_t>(got));
        watchFor(buffer, static_cast<std::size_t>(got));
        lastOutput_ = Clock::now();
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && errno == EAGAIN) return;
      masterClosed_ = true;  // EIO: every holder of the terminal's other side has closed it
      return;
    }
  }

  void noticeExit(int flags) {
    if (exited_) return;
    int status = 0;
    rusage usage{};
    const pid_t got = wait4(child_, &status, flags, &usage);
    if (got != child_) return;
    result_.wallSeconds = secondsSince(start_);
    result_.cpuSeconds = secondsOf(usage.ru_utime) + secondsOf(usage.ru_stime);
    result_.maxRssKib = usage.ru_maxrss;
    result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    exited_ = true;
  }

  void killOnTimeout() {
    result_.timedOut = true;
    kill(-child_, SIGKILL);
    kill(child_, SIGKILL);
    noticeExit(0);
  }

  void finish() {
    if (!masterClosed_) drain();  // what is still buffered after the end
    if (pidFd_ >= 0) close(pidFd_);
    close(master_);
  }

  const Options& options_;
  const bool keepOutput_;
  int master_ = -1;
  int slave_ = -1;
  int pidFd_ = -1;
  pid_t child_ = -1;
  bool exited_ = false;
  bool masterClosed_ = false;
  std::string pending_;
  std::string awaited_;
  std::string seen_;  // the output's tail while awaiting: an awaited text may span two reads
  bool awaitedSeen_ = false;
  Clock::time_point start_;
  Clock::time_point deadline_;
  Clock::time_point lastOutput_ = Clock::now();
  RunResult result_;
};

struct Spread {
  double median;
  double min;
  double max;
};

Spread spreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

void printRun(const Options& options, int index, const RunResult& run) {
  std::fprintf(stderr, "%s run %d: wall %.4f s, cpu %.4f s, rss %ld KiB, %zu bytes%s\n",
               options.label.c_str(), index, run.wallSeconds, run.cpuSeconds, run.maxRssKib,
               run.bytesWritten, run.timedOut ? ", TIMED OUT" : "");
}

void printSummary(const Options& options, const std::vector<RunResult>& runs) {
  std::vector<double> walls;
  std::vector<double> cpus;
  std::vector<double> bytes;
  long maxRss = 0;
  int timeouts = 0;
  for (const RunResult& run : runs) {
    walls.push_back(run.wallSeconds);
    cpus.push_back(run.cpuSeconds);
    bytes.push_back(static_cast<double>(run.bytesWritten));
    maxRss = std::max(maxRss, run.maxRssKib);
    timeouts += run.timedOut ? 1 : 0;
  }
  const Spread wall = spreadOf(walls);
  const Spread cpu = spreadOf(cpus);
  std::printf("%s runs=%zu wall_median=%.6f wall_min=%.6f wall_max=%.6f", options.label.c_str(),
              runs.size(), wall.median, wall.min, wall.max);
  std::printf(" cpu_median=%.6f cpu_min=%.6f cpu_max=%.6f rss_kib=%ld bytes=%.0f", cpu.median,
              cpu.min, cpu.max, maxRss, spreadOf(bytes).median);
  std::size_t idleSteps = 0;
  for (const RunResult& run : runs)
    idleSteps = std::max(idleSteps, run.idleCpuSeconds.size());
  for (std::size_t step = 0; step < idleSteps; ++step) {
    double worst = 0.0;
    for (const RunResult& run : runs) {
      const double used = step < run.idleCpuSeconds.size() ? run.idleCpuSeconds[step] : -1.0;
      worst = used < 0 || worst < 0 ? -1.0 : std::max(worst, used);
    }
    std::printf(" idle%zu_cpu=%.6f", step + 1, worst);
  }
  std::printf(" timeouts=%d exit=%d\n", timeouts, runs.back().status);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseOptions(argc, argv);
  signal(SIGPIPE, SIG_IGN);

  for (int i = 0; i < options.warmup; ++i)
    Run(options, false).go();
  std::vector<RunResult> runs;
  for (int i = 0; i < options.runs; ++i) {
    const bool last = i + 1 == options.runs;
    runs.push_back(Run(options, last && !options.saveOutput.empty()).go());
    if (options.verbose) printRun(options, i + 1, runs.back());
  }
  if (!options.saveOutput.empty()) {
    std::ofstream out(options.saveOutput, std::ios::binary);
    out << runs.back().output;
    if (!out) fail("cannot write " + options.saveOutput);
  }
  printSummary(options, runs);
  for (const RunResult& run : runs) {
    if (run.timedOut) {
      std::fprintf(stderr, "pty_drive: %s: a run was killed after %.0f s\n", options.label.c_str(),
                   options.timeoutSeconds);
      return 3;
    }
  }
  return 0;
}
