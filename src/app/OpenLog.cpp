#include "app/OpenLog.h"

namespace qm {

OpenLog::OpenLog(FileSystem& fileSystem, const LogPlace& place) : file_(fileSystem, place) {
  file_.open();
}

}  // namespace qm
