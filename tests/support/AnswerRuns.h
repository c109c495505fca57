#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/LogAnswers.h"
#include "app/MessageSink.h"
#include "app/TextSink.h"

namespace qm::test {

// Standard output in a string; a write can be made to fail.
class StringSink : public TextSink {
public:
  bool write(std::string_view text, int& error) override {
    if (failWith != 0) {
      error = failWith;
      return false;
    }
    text_ += text;
    ++writes;
    return true;
  }
  const std::string& text() const { return text_; }

  int failWith = 0;
  int writes = 0;

private:
  std::string text_;
};

// Standard error's messages, one a line.
class RecordedMessages : public MessageSink {
public:
  void say(std::string_view message) override { lines.emplace_back(message); }
  std::vector<std::string> lines;
};

// What a run of the command line's answers gave.
struct AnswerRun {
  int status = 0;
  std::string output;
  std::vector<std::string> messages;
};

inline AnswerRun runAnswers(FileSystem& fileSystem, const AnswerRequest& request) {
  StringSink out;
  RecordedMessages messages;
  const int status = answerLogs(fileSystem, request, out, messages);
  return {status, out.text(), messages.lines};
}

}  // namespace qm::test
