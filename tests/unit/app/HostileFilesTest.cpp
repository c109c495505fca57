#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "CallerLogs.h"
#include "FakeFileSystem.h"
#include "app/CallersFile.h"
#include "app/FileErrors.h"
#include "console/Failure.h"

namespace qm {
namespace {

using test::callerLog;
using test::FakeFileSystem;
using Access = FileSystem::Access;
using Call = FakeFileSystem::Call;

// The failure of `action`, or an empty message when there was none.
template <typename Action>
ProgramFailure failureOf(Action action) {
  try {
    action();
  } catch (const ProgramFailure& failure) {
    return failure;
  }
  // An action that does not throw ends here, so a missing failure shows up as a wrong message and
  // address.
  return ProgramFailure("", 0);
}

// A drive that is not ready, an unknown medium and a bad sector give their messages whichever
// file operation meets them, and leave nothing open.
TEST(HostileFiles, MediumFailuresGiveTheirMessageInEveryFileOperation) {
  const std::pair<int, const char*> media[] = {
      {ENOMEDIUM, message::kDiskNotReady},
      {EMEDIUMTYPE, message::kDiskMediaError},
      {EIO, message::kDeviceIoError},
  };
  const std::pair<Call, std::uint32_t> operations[] = {
      {Call::openExisting, site::kFileOpen}, {Call::createEmpty, site::kFileOpen},
      {Call::kindOf, site::kFileOpen},       {Call::length, site::kFileLength},
      {Call::readAt, site::kFileFetch},
  };
  for (const auto& [call, address] : operations) {
    for (const auto& [error, message] : media) {
      SCOPED_TRACE("call " + std::to_string(static_cast<int>(call)) + ": " + std::strerror(error));
      FakeFileSystem fileSystem;
      if (call != Call::createEmpty) fileSystem.callers().bytes = callerLog(3);
      CallersFile callers(fileSystem);
      if (call == Call::readAt) callers.open();
      fileSystem.fail(call, error);

      const ProgramFailure failure = failureOf([&] {
        callers.open();
        callers.fetch(3);
      });
      EXPECT_STREQ(failure.what(), message);
      EXPECT_EQ(failure.address(), address);
      if (call != Call::readAt) {
        EXPECT_FALSE(callers.isOpen());
        EXPECT_EQ(fileSystem.openHandles(), 0u);
      }
    }
  }
}

// The host acts between the create of a missing log and the open that follows it.
class HostBetweenCreateAndOpen : public FakeFileSystem {
public:
  enum class Act { removeLog, lockLog };
  explicit HostBetweenCreateAndOpen(Act act) : act_(act) {}

  int createEmpty(const std::string& path, int& error) override {
    // The create itself succeeds and its handle is returned unchanged; only what follows finds the
    // log gone or locked.
    const int handle = FakeFileSystem::createEmpty(path, error);
    if (act_ == Act::removeLog) {
      removeCallers();
    } else {
      // Each access mode is refused, so falling back from one mode to another cannot get round the
      // lock.
      for (const Access access : {Access::readWrite, Access::writeOnly, Access::readOnly})
        failOpen(access, EAGAIN);
    }
    return handle;
  }

private:
  Act act_;
};

TEST(HostileFiles, LogTakenAwayRightAfterItsCreateFailsTheOpenWithoutASecondCreate) {
  const std::pair<HostBetweenCreateAndOpen::Act, const char*> cases[] = {
      {HostBetweenCreateAndOpen::Act::removeLog, message::kPathNotFound},
      {HostBetweenCreateAndOpen::Act::lockLog, message::kPermissionDenied},
  };
  for (const auto& [act, message] : cases) {
    SCOPED_TRACE(message);
    HostBetweenCreateAndOpen fileSystem(act);
    CallersFile callers(fileSystem);

    const ProgramFailure failure = failureOf([&] { callers.open(); });
    EXPECT_STREQ(failure.what(), message);
    EXPECT_EQ(failure.address(), site::kFileOpen);
    // A log that vanished after its create must not be created again, or open could go round in
    // circles with the host.
    EXPECT_EQ(fileSystem.calls(Call::createEmpty), 1);
    EXPECT_FALSE(callers.isOpen());
    EXPECT_EQ(fileSystem.openHandles(), 0u);
  }
}

}  // namespace
}  // namespace qm
