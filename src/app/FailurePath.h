#pragma once

#include <cstdint>
#include <string>

#include "app/Session.h"

namespace qm {

// The module name failure messages give, an 8-character field.
inline constexpr const char* kModuleName = "QUARRYMK";

// "<message> in module QUARRYMK at address 1B04:00A7".
std::string failureLine(const std::string& message, std::uint32_t address);

// The end of the program after a failure: the message on the screen at the cursor and (unless
// standard input or output is redirected) "Hit any key to return to system" with a key wait.
// No file is open by then: the failure left the mode that had the log open, and that closed it.
void endAfterFailure(const Session& session, const std::string& message, std::uint32_t address);

// The same end after Ctrl-C in the line editor, which has already written "*Break*".
std::string endAfterBreak(const Session& session);

}  // namespace qm
