#include "app/AnswerOutput.h"

#include <cstring>

#include "app/AnswerOutcome.h"

namespace qm {

void AnswerOutput::answerWhole() {
  if (eager_ || text_.size() >= kPiece) flush();
}

void AnswerOutput::flush() {
  if (text_.empty()) return;
  int error = 0;
  const bool written = sink_.write(text_, error);
  text_.clear();
  if (!written) throw OutputFailure{std::string("write error: ") + std::strerror(error)};
}

}  // namespace qm
