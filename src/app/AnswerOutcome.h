#pragma once

#include <string>

namespace qm {

// How an answer of the command line ended, in grep's exit statuses: something found, nothing
// found, or trouble, with its message.
struct AnswerOutcome {
  static constexpr int kFound = 0;
  static constexpr int kNothingFound = 1;
  static constexpr int kTrouble = 2;

  int exitStatus = kNothingFound;
  // With kTrouble: "PATH: REASON" or "write error: REASON".
  std::string error;
};

}  // namespace qm
