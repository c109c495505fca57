#include "host/OutOfMemory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string_view>

#include "host/SignalGuard.h"
#include "host/WriteWhole.h"

namespace qm {
namespace {

// Room for a throw, its unwinding and the failure's way out: messages, a frame of the screen.
constexpr std::size_t kReserveBytes = std::size_t{64} * 1024;

void* reserve = nullptr;
int lastResortStatus = 2;

// A write that fails is given up: standard error is where it would be told.
void writeAll(std::string_view text) {
  int error = 0;
  writeWhole(STDERR_FILENO, text, error);
}

// operator new's handler: the reserve goes to the throw and what follows it.
void onAllocationFailure() {
  std::free(reserve);
  reserve = nullptr;
  std::set_new_handler(nullptr);
  throw std::bad_alloc();
}

// Whether the runtime ends the program over memory: an exception that could not be made (none
// is active) or a std::bad_alloc that nothing caught.
bool endedOverMemory() {
  const std::exception_ptr current = std::current_exception();
  if (!current) return true;
  try {
    std::rethrow_exception(current);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

std::terminate_handler runtimeHandler = nullptr;

[[noreturn]] void onTerminate() {
  SignalGuard::leaveAtOnce();
  if (endedOverMemory()) {
    sayOutOfMemory();
    ::_exit(lastResortStatus);
  }
  if (runtimeHandler != nullptr) runtimeHandler();
  std::abort();
}

}  // namespace

bool setAsideMemoryReserve() {
  reserve = std::malloc(kReserveBytes);
  if (reserve == nullptr) return false;
  std::set_new_handler(onAllocationFailure);
  runtimeHandler = std::set_terminate(onTerminate);
  return true;
}

void setOutOfMemoryStatus(int status) {
  lastResortStatus = status;
}

int outOfMemoryStatus() {
  return lastResortStatus;
}

void sayOutOfMemory() {
  writeAll("quarrymark: ");
  writeAll(std::strerror(ENOMEM));
  writeAll("\n");
}

}  // namespace qm
