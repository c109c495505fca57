#pragma once

#include <cstdint>
#include <string>

namespace qm {

// The failure messages of the file operations, as the failure path shows them.
namespace message {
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

// Addresses of the file operations that can fail and of the memory the program asks for,
// segment in the high 16 bits.
namespace site {
inline constexpr std::uint32_t kFileOpen = 0x1B04'0021;
inline constexpr std::uint32_t kFileLength = 0x1B04'0063;
inline constexpr std::uint32_t kFileFetch = 0x1B04'00A7;
inline constexpr std::uint32_t kMemory = 0x1B04'0105;
}  // namespace site

// The file operations whose refusals the program reports, each with its own reading of errno.
enum class FileOperation { open, create, length, read };

// The failure message for `operation` refused with `error` (an errno value).
const char* fileFailureMessage(FileOperation operation, int error);

// What went wrong with the file at `path` as a Unix program says it: "PATH: REASON", the
// system's message for `error`, or "Not a regular file" for 0.
std::string fileReason(const std::string& path, int error);

// The system's message for running out of memory.
std::string outOfMemoryReason();

// Whether an open refused with `error` may succeed with less access: a permission, a
// read-only file system, or a lock or sharing refusal.
bool isAccessRefusal(int error);

}  // namespace qm
