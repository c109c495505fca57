// e2e_launch: starts the program in a tmux pane so that the end-to-end test script may read how
// it waits (/proc/PID/syscall), which takes the right to trace it. Where the Yama security module
// lets a process trace only its descendants (kernel.yama.ptrace_scope=1), the script has no such
// right of its own: the program runs under the tmux server, not under the script. The launcher
// lets any process of its user trace it (PR_SET_PTRACER_ANY), which holds across exec, and then
// becomes the program: the same process, with the same arguments (argv[0] included),
// environment, descriptors, signal mask and signal dispositions.
//
// The harness copies the launcher to DIR/NAME, links DIR/program/NAME to the program and the
// pane's ./NAME to DIR/NAME. The launcher finds its own file from /proc/self/exe and runs
// DIR/program/NAME, so that the program's process name is NAME, as when the pane linked to the
// program itself, and nothing in its arguments or environment tells of the launcher.
//
// Exit status 127, with a message on standard error, when it cannot run the program.

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

constexpr int kCannotRun = 127;

// EINVAL: no security module takes the call (Yama is absent), and the user's own right to trace
// the program is all the script needs.
bool allowAnyTracer() {
  return prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0) == 0 || errno == EINVAL;
}

// DIR/program/NAME for the launcher at DIR/NAME; empty with ERROR set when /proc tells no file.
std::filesystem::path programBesideLauncher(std::error_code& error) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return self.parent_path() / "program" / self.filename();
}

int cannotRun(const std::string& what, int error) {
  std::fprintf(stderr, "e2e_launch: %s: %s\n", what.c_str(), std::strerror(error));
  return kCannotRun;
}

}  // namespace

int main(int /*argc*/, char** argv) {
  if (!allowAnyTracer()) return cannotRun("cannot let the test script trace the program", errno);
  std::error_code error;
  const std::filesystem::path program = programBesideLauncher(error);
  if (error) return cannotRun("cannot read /proc/self/exe", error.value());
  execv(program.c_str(), argv);
  return cannotRun("cannot run " + program.string(), errno);
}
