#include "host/TtyInput.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <utility>

#include "console/Terminal.h"
#include "host/PollTimeout.h"
#include "host/SystemError.h"
#include "host/Typeahead.h"

namespace qm {
namespace {

constexpr std::size_t kReadSize = 4096;

using Clock = std::chrono::steady_clock;

// The character that stops the job under `modes`, as the terminal driver reads it: none when
// signal characters are off or it is disabled.
std::optional<char> suspendCharacterOf(const termios& modes) {
  const cc_t character = modes.c_cc[VSUSP];
  if ((modes.c_lflag & ISIG) == 0 || character == _POSIX_VDISABLE) return std::nullopt;
  return static_cast<char>(character);
}

}  // namespace

TtyInput::TtyInput(int fd, const termios& shellModes, std::size_t typedAhead, KeyDecoder decoder,
                   std::function<void()> suspend)
    : fd_(fd),
      shellInputFlags_(shellModes.c_iflag),
      suspendCharacter_(suspendCharacterOf(shellModes)),
      typedAhead_(typedAhead),
      decoder_(std::move(decoder)),
      suspend_(std::move(suspend)) {}

void TtyInput::readPending() {
  for (;;) {
    pollfd tty{fd_, POLLIN, 0};
    if (::poll(&tty, 1, 0) <= 0) return;
    if (tty.revents & POLLIN) {
      // A full 4096 bytes may have left more behind, so poll again; a shorter read, or an
      // interrupted one giving 0, ends the loop.
      if (read() < kReadSize) return;
    } else if (tty.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      lost("the terminal hung up");
    } else {
      return;
    }
  }
}

void TtyInput::wait(int wakeFd, const std::function<void()>& woken, int alsoFd,
                    std::optional<Clock::time_point> until) {
  pollfd watched[3] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}, {alsoFd, POLLIN, 0}};
  std::optional<Clock::time_point> deadline = decoder_.deadline();
  if (until && (!deadline || *until < *deadline)) deadline = until;
  const int timeout = deadline ? pollTimeoutUntil(*deadline) : -1;
  const int ready = ::poll(watched, alsoFd >= 0 ? 3 : 2, timeout);
  if (ready < 0 && errno != EINTR) lost("cannot wait for the terminal (" + errorText(errno) + ")");
  if (ready <= 0) return;
  if (watched[1].revents != 0) woken();
  if (watched[0].revents & POLLIN) {
    read();
  } else if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    lost("the terminal hung up");
  }
}

KeyValue TtyInput::next() {
  return decoder_.next(Clock::now());
}

void TtyInput::discard() {
  ::tcflush(fd_, TCIFLUSH);
  // The flush took the translated bytes too, so input from here on must not be undone.
  typedAhead_ = 0;
  decoder_.clear();
}

std::size_t TtyInput::read() {
  char buffer[kReadSize];
  const ssize_t count = ::read(fd_, buffer, sizeof buffer);
  if (count > 0) {
    const std::size_t translated = std::min(typedAhead_, static_cast<std::size_t>(count));
    undoInputTranslation(std::span(buffer, translated), shellInputFlags_);
    typedAhead_ -= translated;
    feed(std::string_view(buffer, static_cast<std::size_t>(count)));
    return static_cast<std::size_t>(count);
  }
  if (count == 0) lost("the terminal was closed");
  if (errno == EINTR || errno == EAGAIN) return 0;
  lost("the terminal was lost (" + errorText(errno) + ")");
}

void TtyInput::feed(std::string_view bytes) {
  if (suspendCharacter_) {
    for (std::size_t at = bytes.find(*suspendCharacter_); at != std::string_view::npos;
         at = bytes.find(*suspendCharacter_)) {
      decoder_.feed(bytes.substr(0, at), Clock::now());
      suspend_();
      bytes.remove_prefix(at + 1);
    }
  }
  decoder_.feed(bytes, Clock::now());
}

void TtyInput::lost(const std::string& reason) {
  throw TerminalLost(reason);
}

}  // namespace qm
