#pragma once

#include "app/CallersFile.h"
#include "console/Console.h"
#include "console/KeyValue.h"

namespace qm {

// Waits for a key while a mode has the callers log open. The host may rotate or rewrite the log
// meanwhile, so the records fetched after the wait are read from the file as it is then, not
// from the block read before it.
KeyValue waitKeyWithLogOpen(Console& console, CallersFile& callers);

}  // namespace qm
