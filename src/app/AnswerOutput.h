#pragma once

#include <string>

#include "app/TextSink.h"

namespace qm {

// The text of an answer on its way to the sink: gathered and written in pieces of about 64 KiB,
// or, for a person watching (a terminal, a follow), each answer as soon as it is whole. A write
// that fails throws OutputFailure ("write error: REASON").
class AnswerOutput {
public:
  AnswerOutput(TextSink& sink, bool eager) : sink_(sink), eager_(eager) {}

  // Where the answers are appended.
  std::string& text() { return text_; }
  // An answer was appended whole.
  void answerWhole();
  // A long answer (a session of many records) goes out in pieces as it is appended.
  void writeIfFull() {
    if (text_.size() >= kPiece) flush();
  }
  // Writes all that was gathered.
  void flush();

  // How many session blocks have been written, by the answers of every log: a block is set off
  // from the one before by a blank line.
  long blocks() const { return blocks_; }
  void noteBlock() { ++blocks_; }

private:
  static constexpr std::size_t kPiece = std::size_t{64} * 1024;

  TextSink& sink_;
  bool eager_;
  std::string text_;
  long blocks_ = 0;
};

}  // namespace qm
