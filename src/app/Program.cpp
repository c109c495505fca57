/*
 * Runs the menu and turns its end into an exit status and closing text: the quit's own status with
 * no text, or 1 with the text of the failure or break.
 */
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
    return {MainMenu(session).run(), {}};
  } catch (const ProgramFailure& failure) {
    return {kFailureStatus, endAfterFailure(session, failure.what(), failure.address())};
  } catch (const std::bad_alloc&) {
    return {kFailureStatus, endAfterFailure(session, message::kOutOfMemory, site::kMemory)};
  } catch (const BreakRequested&) {
    return {kFailureStatus, endAfterBreak(session)};
  }
}

}  // namespace qm
