#pragma once

#include <string>

namespace qm {

// How an answer of the command line ended, in grep's exit statuses: something found, nothing
// found, or trouble (said on standard error as it happened).
struct AnswerOutcome {
  static constexpr int kFound = 0;
  static constexpr int kNothingFound = 1;
  static constexpr int kTrouble = 2;

  int exitStatus = kNothingFound;
};

// What ends the answer of a log: a read that failed, a log that changed under the reading.
// `message` is "PATH: REASON".
struct AnswerFailure {
  std::string message;
};

// What ends every answer: standard output could not be written. `message` is "write error:
// REASON".
struct OutputFailure {
  std::string message;
};

}  // namespace qm
