#pragma once

#include <memory>
#include <string>

#include "app/LogWatch.h"

namespace qm {

// The host's watch on a log: inotify on the file and on the directory that holds it, so that a
// new file under the log's name is seen as tail -F sees it; the file's watch moves to the new
// file. Where inotify cannot be had (no more instances for the user, say), a watch that looks
// every LogWatch::kLookInterval instead, saying why.
std::unique_ptr<LogWatch> watchLog(const std::string& path);

}  // namespace qm
