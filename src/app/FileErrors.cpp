#include "app/FileErrors.h"

#include <cerrno>
#include <cstring>

namespace qm {
namespace {

bool isLockRefusal(int error) {
  // EAGAIN and EWOULDBLOCK are the same number on Linux, where two case labels for them would not
  // compile.
  return error == EAGAIN || error == EWOULDBLOCK || error == EBUSY || error == ETXTBSY;
}

bool isPathMissing(int error) {
  return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

bool isDirectoryFull(int error) {
  return error == ENOSPC || error == EDQUOT;
}

bool isBadPosition(int error) {
  return error == EINVAL || error == ESPIPE || error == EOVERFLOW;
}

// Refusals that mean the same whatever the operation: the medium, the memory, a lock.
const char* commonMessage(int error) {
  switch (error) {
    case EIO:
      return message::kDeviceIoError;
    case ENOMEDIUM:
      return message::kDiskNotReady;
    case EMEDIUMTYPE:
      return message::kDiskMediaError;
    case ENOMEM:
      return message::kOutOfMemory;
    case EROFS:
      return message::kPermissionDenied;  // a write-protected disk
    default:
      break;
  }
  if (isLockRefusal(error)) return message::kPermissionDenied;
  return nullptr;
}

}  // namespace

const char* fileFailureMessage(FileOperation operation, int error) {
  if (const char* common = commonMessage(error)) return common;
  switch (operation) {
    case FileOperation::open:
      if (isPathMissing(error)) return message::kPathNotFound;
      break;
    case FileOperation::create:
      if (isPathMissing(error)) return message::kPathNotFound;
      if (isDirectoryFull(error)) return message::kTooManyFiles;
      break;
    case FileOperation::length:
      break;
    case FileOperation::read:
      if (isBadPosition(error)) return message::kBadRecordNumber;
      break;
  }
  // EACCES ends up here for every operation, while EROFS has already become "Permission denied".
  return message::kPathFileAccessError;
}

std::string fileReason(const std::string& path, int error) {
  return path + ": " + (error == 0 ? "Not a regular file" : std::strerror(error));
}

std::string outOfMemoryReason() {
  return std::strerror(ENOMEM);
}

bool isAccessRefusal(int error) {
  // ENOENT is not among these, so the tries at opening a missing log stop at the first and the
  // file can be created.
  return error == EACCES || error == EPERM || error == EROFS || isLockRefusal(error);
}

}  // namespace qm
