#include "app/Program.h"

#include <new>

#include "app/FailurePath.h"
#include "app/FileErrors.h"
#include "app/MainMenu.h"
#include "console/Failure.h"

namespace qm {

ProgramOutcome runProgram(Console& console, ProgramState& state, bool redirected) {
  constexpr int kFailureStatus = 1;
  try {
    return {MainMenu(console, state).run(), {}};
  } catch (const ProgramFailure& failure) {
    return {kFailureStatus,
            endAfterFailure(console, state, failure.what(), failure.address(), redirected)};
  } catch (const std::bad_alloc&) {
    return {kFailureStatus,
            endAfterFailure(console, state, message::kOutOfMemory, site::kMemory, redirected)};
  } catch (const BreakRequested&) {
    return {kFailureStatus, endAfterBreak(console, state, redirected)};
  }
}

}  // namespace qm
