#pragma once

#include <cstdint>
#include <string>

namespace qm::test {

// The 64 bytes of record `number` of a made-up log: distinct for every number.
inline std::string callerRecord(std::int64_t number) {
  std::string record =
      "CALLER " + std::to_string(number) + " ON AT 12:00 DL FILE" + std::to_string(number) + ".ZIP";
  record.resize(64, ' ');
  return record;
}

// Records 1 to `count` in a row, followed by `tail` bytes of a partial record.
inline std::string callerLog(std::int64_t count, std::size_t tail = 0) {
  std::string log;
  for (std::int64_t number = 1; number <= count; ++number)
    log += callerRecord(number);
  log += callerRecord(count + 1).substr(0, tail);
  return log;
}

}  // namespace qm::test
