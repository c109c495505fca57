// Any keys typed into the viewer, with resizes of the terminal and changes of the log between
// them, on a log of any shape. The input's first bytes make the log: a hole of NUL records or
// none, then records of the shapes a host or a disk leaves (logons with dates that grow or not,
// activity, NUL records, CR LF ends, bytes of any value), and a partial last record or not.
// Then events, each a byte: 0 and a scan code is an extended key, 1 the user looking (the
// program draws and waits), 2 and two bytes a resize, 3 and two bytes a new length of the log
// (cut or grown); any other byte is typed as it is, and Esc once the input is spent. A quit
// starts the viewer again on the rest.
//
// At every present: the canvas is the terminal's size, at least 80 x 25; 1 <= the bottom row's
// record <= the current record <= the top row's record <= the record count (all 0 for an empty
// log), the screen full wherever the log has the records; each row shows its record's number,
// top down, and the current record's row alone is highlighted.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "app/FileSystem.h"
#include "app/LogWatch.h"
#include "app/NamedLog.h"
#include "app/ViewMode.h"
#include "app/ViewScreen.h"
#include "console/Canvas.h"
#include "console/Display.h"
#include "console/Terminal.h"

namespace qm::fuzz {
namespace {

constexpr std::size_t kRecord = 64;
constexpr int kMaxRecords = 6000;
constexpr int kHoleRecords = 9000;

// A watch that says the log may have changed at every look, as one that cannot be told does.
class LookingWatch : public LogWatch {
public:
  int descriptor() const override { return -1; }
  bool takeChanges() override { return true; }
  bool waitForChange(int&) override { return true; }
  int untoldBecause() const override { return ENOSYS; }
};

// The log in memory: `hole` NUL bytes, then `bytes`.
class MemoryFileSystem : public FileSystem {
public:
  std::uint64_t hole = 0;
  std::string bytes;

  std::uint64_t length() const { return hole + bytes.size(); }

  int openExisting(const std::string&, Access, int&) override { return 3; }
  int createEmpty(const std::string&, int& error) override {
    error = EROFS;
    return -1;
  }
  bool kindOf(int, FileKind& kind, int&) override {
    kind = FileKind::regular;
    return true;
  }
  bool streamFrom(int, int& error) override {
    error = ESPIPE;
    return false;
  }
  bool length(int, std::uint64_t& size, int&) override {
    size = length();
    return true;
  }
  std::int64_t readAt(int, std::uint64_t offset, std::byte* into, std::size_t count,
                      int&) override {
    const std::uint64_t end = std::min<std::uint64_t>(offset + count, length());
    for (std::uint64_t at = offset; at < end; ++at) {
      into[at - offset] = static_cast<std::byte>(at < hole ? 0 : bytes[at - hole]);
    }
    return static_cast<std::int64_t>(end > offset ? end - offset : 0);
  }
  std::int64_t readNext(int, std::byte*, std::size_t, int& error) override {
    error = ESPIPE;  // the viewer reads by offset only
    return -1;
  }
  int standardInput() override { return 0; }
  void close(int) override {}
  std::unique_ptr<std::byte[]> allocate(std::size_t size) override {
    return std::make_unique<std::byte[]>(size);
  }
  bool identify(int, FileIdentity& identity, int&) override {
    identity = {1, 1};
    return true;
  }
  bool identifyPath(const std::string&, FileIdentity& identity, int&) override {
    identity = {1, 1};
    return true;
  }
  std::unique_ptr<LogWatch> watch(const std::string&, int&) override {
    return std::make_unique<LookingWatch>();
  }
};

std::string recordOf(FuzzInput& input, int number, int& day) {
  std::string record(kRecord, ' ');
  switch (input.inRange(0, 5)) {
    case 0: {
      if (input.inRange(0, 3) != 0) day = std::min(day + input.inRange(0, 1), 28);
      char text[kRecord + 1];
      std::snprintf(text, sizeof text, "CALLER %-14d DALLAS, TX        03-%02d-87 08:%02d  2400",
                    number, input.inRange(0, 3) == 0 ? input.inRange(1, 28) : day, number % 60);
      record.replace(0, std::strlen(text), text);
      break;
    }
    case 1:
      record.replace(5, 10, "Downloaded");
      record.replace(16, 4, "HIT!");
      break;
    case 2:
      record.assign(kRecord, '\0');
      break;
    case 3:
      record.replace(5, 9, "Logged on");
      record[62] = '\r';
      record[63] = '\n';
      break;
    default:
      for (char& c : record)
        c = static_cast<char>(input.byte());
  }
  return record;
}

void makeLog(FuzzInput& input, MemoryFileSystem& files) {
  files.hole = input.inRange(0, 3) == 0 ? std::uint64_t{kHoleRecords} * kRecord : 0;
  const int records = input.inRange(0, 255) * (input.inRange(0, 1) == 0 ? 1 : kMaxRecords / 255);
  int day = 1;
  files.bytes.clear();
  const int firstNumber = static_cast<int>(files.hole / kRecord) + 1;
  for (int n = 0; n < records; ++n)
    files.bytes += recordOf(input, firstNumber + n, day);
  if (input.inRange(0, 3) == 0) files.bytes += "PARTIAL";
}

class FuzzTerminal : public Terminal {
public:
  FuzzTerminal(FuzzInput& input, MemoryFileSystem& files) : input_(input), files_(files) {}

  void watch(const ViewMode* mode) { mode_ = mode; }

  void present(const Screen&) override { require(false, "the viewer presents canvases only"); }
  void presentCanvas(const Canvas& canvas) override { check(canvas); }
  Size size() override { return size_; }
  KeyValue readKey() override;
  void waitForInput() override { looking_ = false; }
  void waitForInputOr(int, std::optional<std::chrono::milliseconds>) override { waitForInput(); }
  void discardTypeahead() override {}
  void pause(std::chrono::milliseconds) override {}
  Clock::time_point now() override { return clock_ += std::chrono::milliseconds(1); }

private:
  void check(const Canvas& canvas) const;

  FuzzInput& input_;
  MemoryFileSystem& files_;
  const ViewMode* mode_ = nullptr;
  Size size_;
  bool looking_ = false;
  Clock::time_point clock_{};
};

KeyValue FuzzTerminal::readKey() {
  if (looking_) return {};
  // Once the input is spent: Esc, which leaves a prompt, the help or a scan, and then quits.
  if (input_.empty()) return KeyValue(1, key::kEscape);
  const std::uint8_t event = input_.byte();
  switch (event) {
    case 0:
      return extendedKey(input_.byte());
    case 1:
      looking_ = true;
      return {};
    case 2:
      size_ = {input_.inRange(10, 70), input_.inRange(40, 160)};
      looking_ = true;
      return {};
    case 3: {
      const std::uint64_t length =
          (static_cast<std::uint64_t>(input_.byte()) * 40 + input_.byte()) * kRecord;
      if (length <= files_.hole) {
        files_.hole = length;
        files_.bytes.clear();
      } else {
        files_.bytes.resize(length - files_.hole, 'X');
      }
      looking_ = true;
      return {};
    }
    default:
      return KeyValue(1, static_cast<char>(event));
  }
}

void FuzzTerminal::check(const Canvas& canvas) const {
  require(canvas.rows() == std::max(size_.rows, kScreenRows) &&
              canvas.columns() == std::max(size_.columns, kScreenColumns),
          "the canvas is the terminal's size, at least 80 x 25");
  if (mode_ == nullptr) return;
  const ViewMode& mode = *mode_;
  const RecordNumber count = mode.count();
  if (count == 0) {
    require(mode.top() == 0 && mode.current() == 0 && mode.bottom() == 0,
            "an empty log has no current record");
    return;
  }
  require(1 <= mode.bottom() && mode.bottom() <= mode.current() && mode.current() <= mode.top() &&
              mode.top() <= count,
          "the current record is on the screen and in the log");
  require(mode.top() - mode.bottom() + 1 == std::min<RecordNumber>(count, mode.pageRows()),
          "the screen is full where the log has the records");
  const auto text = [&canvas](int row, int from, int length) {
    std::string bytes;
    for (int column = from; column < from + length && column <= canvas.columns(); ++column)
      bytes += static_cast<char>(canvas.cell(row, column).character);
    return bytes;
  };
  if (text(canvas.rows(), 1, 15) == " Press any key ") return;  // the help screen
  const int width = static_cast<int>(std::to_string(count).size());
  int highlighted = 0;
  for (int row = 1; row < canvas.rows(); ++row) {
    const RecordNumber number = mode.top() - row + 1;
    std::string head = text(row, 1, width);
    head.erase(0, head.find_first_not_of(' ') == std::string::npos ? head.size()
                                                                   : head.find_first_not_of(' '));
    if (number < 1) {
      require(head.empty(), "no record below record 1");
      continue;
    }
    require(head == std::to_string(number), "each row shows its record's number, top down");
    if (canvas.cell(row, 1).attribute == view_look::kCurrent) {
      ++highlighted;
      require(number == mode.current(), "the highlighted row is the current record");
    }
  }
  require(highlighted == 1, "one row is highlighted");
}

}  // namespace
}  // namespace qm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qm;
  fuzz::FuzzInput input(data, size);
  fuzz::MemoryFileSystem files;
  fuzz::makeLog(input, files);
  fuzz::FuzzTerminal terminal(input, files);
  do {
    Display display(terminal);
    ViewMode mode(
        display, files, NamedLog::open(files, "CALLERS"),
        input.inRange(0, 1) == 0 ? RecordMatcher::Case::exact : RecordMatcher::Case::ignored);
    terminal.watch(&mode);
    mode.run();
    terminal.watch(nullptr);
  } while (!input.empty());
  return 0;
}
