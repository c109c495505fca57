#pragma once

namespace qm {

// The file operations whose refusals the program reports, each with its own reading of errno.
enum class FileOperation { open, create, length, read };

// The failure message for `operation` refused with `error` (an errno value).
const char* fileFailureMessage(FileOperation operation, int error);

// Whether an open refused with `error` may succeed with less access: a permission, a
// read-only file system, or a lock or sharing refusal.
bool isAccessRefusal(int error);

}  // namespace qm
