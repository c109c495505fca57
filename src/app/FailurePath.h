#pragma once

#include <cstdint>
#include <string>

#include "app/ProgramState.h"
#include "console/Console.h"

namespace qm {

// The module name failure messages give, an 8-character field.
inline constexpr const char* kModuleName = "QUARRYMK";

// "<message> in module QUARRYMK at address 1B04:00A7".
std::string failureLine(const std::string& message, std::uint32_t address);

// The end of the program after a failure: the message on the screen at the cursor, the file
// closed, and (unless standard input or output is redirected) "Hit any key to return to system"
// with a key wait. Returns the text for standard output.
std::string endAfterFailure(Console& console, ProgramState& state, const std::string& message,
                            std::uint32_t address, bool redirected);

// The same end after Ctrl-C in the line editor, which has already written "*Break*".
std::string endAfterBreak(Console& console, ProgramState& state, bool redirected);

}  // namespace qm
