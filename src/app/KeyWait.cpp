/*
 * Waits for a key, then drops the buffered block of the log.
 */
#include "app/KeyWait.h"

namespace qm {

KeyValue waitKeyWithLogOpen(Console& console, CallersFile& callers) {
  KeyValue key = console.waitKey();
  callers.forgetBuffer();
  return key;
}

}  // namespace qm
