#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qm {

// A failing console or file operation. It is never caught on the way: the program's one
// failure path shows the message and ends the program.
class ProgramFailure : public std::runtime_error {
public:
  ProgramFailure(const std::string& message, std::uint32_t address)
      : std::runtime_error(message), address_(address) {}

  // Where the failing operation sits, shown as segment:offset in the failure message.
  std::uint32_t address() const { return address_; }

private:
  std::uint32_t address_;
};

// Ctrl-C or Ctrl-Break typed in the line editor.
struct BreakRequested {};

namespace message {
inline constexpr const char* kIllegalFunctionCall = "Illegal function call";
inline constexpr const char* kPathNotFound = "Path not found";
inline constexpr const char* kPermissionDenied = "Permission denied";
inline constexpr const char* kPathFileAccessError = "Path/File access error";
inline constexpr const char* kTooManyFiles = "Too many files";
inline constexpr const char* kOutOfMemory = "Out of memory";
inline constexpr const char* kBadRecordNumber = "Bad record number";
inline constexpr const char* kDiskNotReady = "Disk not ready";
inline constexpr const char* kDiskMediaError = "Disk-media error";
inline constexpr const char* kDeviceIoError = "Device I/O error";
}  // namespace message

// Addresses of the operations that can fail, segment in the high 16 bits.
namespace site {
inline constexpr std::uint32_t kSetColor = 0x1A2F'0012;
inline constexpr std::uint32_t kLocate = 0x1A2F'0040;
inline constexpr std::uint32_t kCharacterCode = 0x1A2F'0075;
inline constexpr std::uint32_t kTab = 0x1A2F'0098;
inline constexpr std::uint32_t kFileOpen = 0x1B04'0021;
inline constexpr std::uint32_t kFileLength = 0x1B04'0063;
inline constexpr std::uint32_t kFileFetch = 0x1B04'00A7;
inline constexpr std::uint32_t kFileClose = 0x1B04'00E2;
inline constexpr std::uint32_t kMemory = 0x1B04'0105;
}  // namespace site

}  // namespace qm
