#pragma once

#include <string>
#include <vector>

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
  // What is worth saying on standard error though it changes neither the answer nor the status,
  // one line each.
  std::vector<std::string> notices;
};

}  // namespace qm
