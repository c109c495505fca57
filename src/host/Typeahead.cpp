#include "host/Typeahead.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace qm {

// Going from non-canonical to canonical input, the driver makes everything queued one complete
// line, in the same step as it takes the new input flags; in canonical mode FIONREAD counts only
// complete lines, so it counts exactly the bytes queued before the step. Each byte is translated
// when it reaches the queue, under the flags then in force. (A line feed typed in the moment
// between the step and the count would complete a line of its own and be counted with them.)
std::size_t endInputTranslation(int fd, const termios& shellModes) {
  termios modes = shellModes;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  if (::tcsetattr(fd, TCSANOW, &modes) != 0) return 0;
  modes.c_lflag |= ICANON;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHONL | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
  // Only a line feed ends a line now, and no byte edits the queue.
  for (const int special : {VEOF, VEOL, VEOL2, VERASE, VKILL, VWERASE, VREPRINT, VLNEXT}) {
    modes.c_cc[special] = _POSIX_VDISABLE;
  }
  if (::tcsetattr(fd, TCSANOW, &modes) != 0) return 0;
  int queued = 0;
  if (::ioctl(fd, FIONREAD, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

void undoInputTranslation(std::span<char> bytes, tcflag_t inputFlags) {
  // With ICRNL a typed Enter was queued as a line feed (unless IGNCR dropped it); a line feed
  // typed as Ctrl-Enter looks the same, and Enter is by far the likelier key.
  const bool lineFeedIsEnter = (inputFlags & ICRNL) != 0 && (inputFlags & IGNCR) == 0;
  // With INLCR a typed line feed was queued as a carriage return, which a typed Enter cannot
  // have given when ICRNL or IGNCR was on too.
  const bool returnIsLineFeed = (inputFlags & INLCR) != 0 && (inputFlags & (ICRNL | IGNCR)) != 0;
  for (char& byte : bytes) {
    if (byte == '\n' && lineFeedIsEnter) {
      byte = '\r';
    } else if (byte == '\r' && returnIsLineFeed) {
      byte = '\n';
    }
  }
}

}  // namespace qm
