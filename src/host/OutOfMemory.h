#pragma once

namespace qm {

// Running out of memory ends the program with its own message, never with an abort.
//
// A reserve is set aside at the start. The first allocation that fails gives it up and throws
// std::bad_alloc, so that the throw, the unwinding and the way out after it (the failure's
// message on the screen, the terminal given back) find memory. Where not even that is left and
// the runtime ends the program (std::terminate), the terminal is given back at once,
// "quarrymark: Cannot allocate memory" goes to standard error and the process exits with the
// status set for it. False when the reserve cannot be had: too little memory to run at all.
bool setAsideMemoryReserve();

// The exit status of the last resort: grep's 2 for the command line, 1 for the screen.
void setOutOfMemoryStatus(int status);
int outOfMemoryStatus();

// "quarrymark: Cannot allocate memory" on standard error, without allocating.
void sayOutOfMemory();

}  // namespace qm
