#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace qm {

// A failing console or file operation. It is never caught on the way: the program's one
// failure path shows the message and ends the program. Each layer names the messages and the
// addresses of its own failing operations; the console's follow.
class ProgramFailure : public std::runtime_error {
public:
  // `reason` says what failed as a Unix program says it ("CALLERS: Is a directory"); without
  // one, the message does.
  ProgramFailure(const std::string& message, std::uint32_t address, std::string reason = {})
      : std::runtime_error(message), address_(address), reason_(std::move(reason)) {}

  // Where the failing operation sits, shown as segment:offset in the failure message.
  std::uint32_t address() const { return address_; }
  std::string reason() const { return reason_.empty() ? what() : reason_; }

private:
  std::uint32_t address_;
  std::string reason_;
};

// Ctrl-C or Ctrl-Break typed in the line editor.
struct BreakRequested {};

namespace message {
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
}  // namespace message

// Addresses of the console operations that can fail, segment in the high 16 bits.
namespace site {
inline constexpr std::uint32_t kSetColor = 0x1A2F'0012;
inline constexpr std::uint32_t kLocate = 0x1A2F'0040;
inline constexpr std::uint32_t kCharacterCode = 0x1A2F'0075;
inline constexpr std::uint32_t kTab = 0x1A2F'0098;
}  // namespace site

}  // namespace qm
