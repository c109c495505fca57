#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/CallersFile.h"

namespace qm::test {

// One record's 64 bytes: `text`, cut or padded with blanks.
inline std::string record(std::string_view text) {
  std::string bytes(text.substr(0, kRecordLength));
  bytes.resize(kRecordLength, ' ');
  return bytes;
}

// Record `number` of a made-up log, distinct for every number: "CALLER 00012 ON AT 12-23-86
// 21:14", then `extra` behind a blank.
inline std::string callerRecord(std::int64_t number, std::string_view extra = {}) {
  char text[kRecordLength + 1];
  std::snprintf(text, sizeof text, "CALLER %05lld ON AT 12-23-86 21:14",
                static_cast<long long>(number));
  std::string line = text;
  if (!extra.empty()) line.append(" ").append(extra);
  return record(line);
}

// Records 1 to `count` of the made-up log, `extra` words put behind the records it names.
inline std::string callerLog(std::int64_t count,
                             const std::vector<std::pair<std::int64_t, std::string>>& extra = {}) {
  std::string log;
  log.reserve(static_cast<std::size_t>(count) * kRecordLength);
  for (std::int64_t number = 1; number <= count; ++number) {
    std::string words;
    for (const auto& [at, text] : extra) {
      if (at == number) words += (words.empty() ? "" : " ") + text;
    }
    log += callerRecord(number, words);
  }
  return log;
}

// Record `number` (from 1) of `log`: its 64 bytes, or the bytes of a partial last record.
inline std::string recordOf(const std::string& log, std::int64_t number) {
  return log.substr(static_cast<std::size_t>(number - 1) * kRecordLength, kRecordLength);
}

// The first `length` bytes of record `number`: a partial last record.
inline std::string partialRecord(std::int64_t number, std::size_t length) {
  return callerRecord(number).substr(0, length);
}

}  // namespace qm::test
