/*
 * Opens the log on construction and drops its buffered block after each key wait.
 */
#include "app/OpenLog.h"

namespace qm {

OpenLog::OpenLog(FileSystem& fileSystem, const LogPlace& place) : file_(fileSystem, place) {
  file_.open();
}

KeyValue OpenLog::waitKey(Console& console) {
  KeyValue key = console.waitKey();
  file_.forgetBuffer();
  return key;
}

}  // namespace qm
