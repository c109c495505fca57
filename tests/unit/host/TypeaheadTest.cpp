#include "host/Typeahead.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qm {
namespace {

TEST(UndoInputTranslation, GivesBackTheKeysTyped) {
  struct Case {
    tcflag_t inputFlags;
    std::string queued;
    std::string typed;
  };
  const std::vector<Case> cases = {
      {ICRNL, "A\n", "A\r"},                    // Enter, as a shell's modes queue it
      {ICRNL | IGNCR, "A\n", "A\n"},            // Enter was dropped: a line feed is one
      {0, "A\n\r", "A\n\r"},                    // nothing translated
      {INLCR, "A\r", "A\r"},                    // a line feed or Enter: Enter
      {INLCR | ICRNL, "\r\n", "\n\r"},          // the two swapped
      {INLCR | IGNCR, "\r", "\n"},              // only a line feed can have given it
      {ICRNL | ISTRIP | IXON, "x\ny", "x\ry"},  // other flags change nothing here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.queued) + " under flags " + std::to_string(c.inputFlags));
    std::string bytes = c.queued;
    undoInputTranslation(bytes, c.inputFlags);
    EXPECT_EQ(bytes, c.typed);
  }
}

// A pseudo-terminal whose other end types keys.
class PseudoTerminal {
public:
  PseudoTerminal() { EXPECT_EQ(::openpty(&keyboard_, &terminal_, nullptr, nullptr, nullptr), 0); }
  ~PseudoTerminal() {
    ::close(keyboard_);
    ::close(terminal_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int terminal() const { return terminal_; }

  // Types `keys` and returns once the driver has queued them: a poll that finds no complete
  // input makes the driver take in what is on its way.
  void type(const std::string& keys) {
    ASSERT_EQ(::write(keyboard_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pollfd input{terminal_, POLLIN, 0};
    ::poll(&input, 1, 0);
  }

  // Reads `count` bytes in raw mode, waiting for them as long as need be.
  std::string read(std::size_t count) {
    termios raw{};
    ::tcgetattr(terminal_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(terminal_, TCSANOW, &raw);
    std::string bytes;
    while (bytes.size() < count) {
      pollfd input{terminal_, POLLIN, 0};
      if (::poll(&input, 1, 10'000) <= 0) break;
      char buffer[256];
      const ssize_t got = ::read(terminal_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
  }

private:
  int keyboard_ = -1;
  int terminal_ = -1;
};

// Keys typed before the program has the terminal, under a shell's modes, then keys typed after:
// each read as typed.
TEST(EndInputTranslation, KeysQueuedBeforeAndTypedAfterAreReadAsTyped) {
  struct Case {
    const char* modes;
    tcflag_t inputFlags;
    bool canonical;
    std::string before;
    std::string after;
    std::string typed;
  };
  const std::vector<Case> cases = {
      {"a shell's", ICRNL, true, "1ALPHA\r", "X\r", "1ALPHA\rX\r"},
      {"a shell's, a line begun", ICRNL, true, "1ALP", "HA\r", "1ALPHA\r"},
      {"a shell's, a key erased", ICRNL, true,
       "AX\x7f"
       "B\r",
       "\r", "AB\r\r"},
      {"a shell's, nothing typed ahead", ICRNL, true, "", "A\r\n", "A\r\n"},
      {"non-canonical", ICRNL, false, "A\r", "\r", "A\r\r"},
      {"swapping Enter and line feed", ICRNL | INLCR, true, "A\n\r", "\n\r", "A\n\r\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modes);
    PseudoTerminal pty;
    termios shell{};
    ASSERT_EQ(::tcgetattr(pty.terminal(), &shell), 0);
    shell.c_iflag = c.inputFlags;
    shell.c_lflag = ISIG | IEXTEN | (c.canonical ? ICANON : 0);
    shell.c_cc[VERASE] = '\x7f';
    // With input waiting, a poll would find it complete and not wait for the rest.
    shell.c_cc[VMIN] = 255;
    ASSERT_EQ(::tcsetattr(pty.terminal(), TCSANOW, &shell), 0);
    pty.type(c.before);

    const std::size_t queued = endInputTranslation(pty.terminal(), shell);
    pty.type(c.after);
    std::string bytes = pty.read(c.typed.size());
    ASSERT_LE(queued, bytes.size());
    undoInputTranslation(std::span(bytes).first(queued), shell.c_iflag);
    EXPECT_EQ(bytes, c.typed);
  }
}

}  // namespace
}  // namespace qm
