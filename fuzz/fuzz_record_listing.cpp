// A listing of any records, in runs of any length, from any cursor position in any attribute,
// on every path the processor offers. Whenever the listing's screen is looked at (after a run, as
// the input says, and at the end) it must be exactly the screen of printing every record line:
// every cell, the cursor, the attribute and the bell count.
//
// The input: start row, column, attribute, then the first record number (two bytes, times 97);
// then groups: a byte whose low three bits are a number of edits and whose high five are how
// many copies less one the group's record is listed, a flags byte (bit 0: the run ends after the
// group; bit 1: the screen is looked at then), a filler byte for the record and the edits, each
// a position and a byte.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "console/Printer.h"
#include "console/RecordListing.h"
#include "console/Simd.h"

namespace qm::fuzz {
namespace {

bool sameScreen(const Screen& a, const Screen& b) {
  if (a.row() != b.row() || a.column() != b.column() || a.attribute() != b.attribute() ||
      a.bellCount() != b.bellCount()) {
    return false;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!(a.cell(row, column) == b.cell(row, column))) return false;
    }
  }
  return true;
}

struct Group {
  std::string record;
  std::size_t copies = 1;
  bool endsRun = false;
  bool looked = false;
};

Group groupFrom(FuzzInput& input) {
  const std::uint8_t shape = input.byte();
  const std::uint8_t flags = input.byte();
  Group group;
  group.copies = static_cast<std::size_t>(shape >> 3) + 1;
  group.endsRun = (flags & 1) != 0;
  group.looked = (flags & 2) != 0;
  group.record.assign(kRecordLength, static_cast<char>(input.byte()));
  for (int edits = shape & 7; edits > 0; --edits) {
    const std::size_t position = input.byte() % kRecordLength;
    group.record[position] = static_cast<char>(input.byte());
  }
  return group;
}

void listOnEveryLevel(const std::uint8_t* data, std::size_t size) {
  for (const simd::Level level : simd::availableLevels()) {
    FuzzInput input(data, size);
    Screen listed = screenFromInput(input);
    Screen printed = listed;
    const std::int64_t firstNumber = 1 + 97 * (input.byte() * 256 + input.byte());

    // The log is listed from its last record down: the groups, read in order, are its records
    // from the last one down, and each run's records are laid out oldest first.
    RecordListing listing(level);
    std::int64_t number = firstNumber + 100000;
    std::string run;  // newest first while the run is gathered
    bool lookAfterRun = false;
    const auto endRun = [&] {
      const std::size_t count = run.size() / kRecordLength;
      std::string oldestFirst;
      for (std::size_t i = count; i > 0; --i)
        oldestFirst.append(run, (i - 1) * kRecordLength, kRecordLength);
      const RecordRun records{oldestFirst.data(), count, number - static_cast<std::int64_t>(count)};
      listing.list(listed, records);
      for (std::size_t index = count; index > 0; --index)
        printRecordLine(printed, records.line(index - 1));
      number -= static_cast<std::int64_t>(count);
      run.clear();
      if (lookAfterRun) {
        listing.draw(listed);
        require(sameScreen(listed, printed), "the listing looks as printing every line");
      }
      lookAfterRun = false;
    };
    while (!input.empty()) {
      const Group group = groupFrom(input);
      for (std::size_t copy = 0; copy < group.copies; ++copy)
        run += group.record;
      lookAfterRun = lookAfterRun || group.looked;
      if (group.endsRun) endRun();
    }
    lookAfterRun = true;
    endRun();
  }
}

}  // namespace
}  // namespace qm::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qm::fuzz::listOnEveryLevel(data, size);
  return 0;
}
