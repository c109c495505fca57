#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "codec/KeyDecoder.h"
#include "console/KeyValue.h"

namespace qm {

// The keyboard side of the controlling terminal: what it sends, read as it comes and decoded
// into key values. The bytes that were typed before the program had the terminal are read
// with the shell's input translation undone. The suspend character of the shell's modes (Ctrl-Z,
// unless `stty susp` changed it or signals were off) is no key: it runs `suspend` where it comes,
// as the terminal driver stops the job there, and the bytes after it are read on. A terminal
// that is closed or hangs up throws TerminalLost.
class TtyInput {
public:
  // `typedAhead` bytes wait in the driver's queue, translated under `shellModes`.
  TtyInput(int fd, const termios& shellModes, std::size_t typedAhead, KeyDecoder decoder,
           std::function<void()> suspend);

  // Reads whatever the terminal has sent by now, without waiting.
  void readPending();
  // Waits until the terminal sends something, at most until the unfinished escape unit is due,
  // and reads it. When `wakeFd` becomes readable meanwhile, `woken` runs first. The wait ends
  // as well when `alsoFd` (0 or more) turns readable, or at `until` when it is given.
  void wait(int wakeFd, const std::function<void()>& woken, int alsoFd = -1,
            std::optional<std::chrono::steady_clock::time_point> until = std::nullopt);
  // The next key value typed, or empty when none is complete.
  KeyValue next();
  bool hasKey() const { return decoder_.hasKey(); }
  // Drops every key typed ahead: those in the driver's queue and those decoded.
  void discard();

private:
  // One read of what the terminal has sent; the number of bytes, 0 when interrupted.
  std::size_t read();
  void feed(std::string_view bytes);
  [[noreturn]] static void lost(const std::string& reason);

  int fd_;
  tcflag_t shellInputFlags_;
  std::optional<char> suspendCharacter_;
  std::size_t typedAhead_;
  KeyDecoder decoder_;
  std::function<void()> suspend_;
};

}  // namespace qm
