#include "app/Program.h"

#include <new>

#include "app/FailurePath.h"
#include "app/FileErrors.h"
#include "app/MainMenu.h"
#include "console/Failure.h"

namespace qm {

ProgramOutcome runProgram(const Session& session) {
  constexpr int kFailureStatus = 1;
  try {
    return {MainMenu(session).run(), {}, {}};
  } catch (const ProgramFailure& failure) {
    endAfterFailure(session, failure.what(), failure.address());
    return {kFailureStatus, {}, failure.reason()};
  } catch (const std::bad_alloc&) {
    endAfterFailure(session, message::kOutOfMemory, site::kMemory);
    return {kFailureStatus, {}, outOfMemoryReason()};
  } catch (const BreakRequested&) {
    return {kFailureStatus, endAfterBreak(session), {}};
  }
}

}  // namespace qm
