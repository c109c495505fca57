#include "ScriptedTerminal.h"

#include <utility>

namespace qm::test {

void ScriptedTerminal::typeText(const std::string& text) {
  for (char c : text)
    keys_.push_back({KeyValue(1, c), {}, {}});
}

void ScriptedTerminal::present(const Screen& screen) {
  lastPresented_ = &screen;
  lastCanvas_ = nullptr;
  ++presents_;
}

void ScriptedTerminal::presentCanvas(const Canvas& canvas) {
  lastCanvas_ = &canvas;
  lastPresented_ = nullptr;
  ++presents_;
}

KeyValue ScriptedTerminal::readKey() {
  if (keys_.empty()) return {};
  Step& step = keys_.front();
  if (!step.key) {
    // The user looks: nothing is typed until the program has waited.
    if (step.resize) size_ = *std::exchange(step.resize, std::nullopt);
    return {};
  }
  KeyValue key = std::move(*step.key);
  keys_.pop_front();
  return key;
}

void ScriptedTerminal::waitForInput() {
  if (lastPresented_ != nullptr) waits_.push_back(*lastPresented_);
  if (lastCanvas_ != nullptr) canvasWaits_.push_back(*lastCanvas_);
  if (!keys_.empty() && !keys_.front().key) {
    std::function<void()> meanwhile = std::move(keys_.front().meanwhile);
    keys_.pop_front();
    if (meanwhile) meanwhile();
  }
  if (keys_.empty()) throw ScriptExhausted();
}

void ScriptedTerminal::discardTypeahead() {
  ++discards_;
  // Keys typed before the user stopped to look are typeahead; the rest come later.
  while (!keys_.empty() && keys_.front().key.has_value())
    keys_.pop_front();
}

void ScriptedTerminal::pause(std::chrono::milliseconds duration) {
  clock_ += duration;
}

const Canvas& ScriptedTerminal::lastCanvasWait() const {
  if (canvasWaits_.empty()) throw std::logic_error("the program never waited with a canvas");
  return canvasWaits_.back();
}

const Screen& ScriptedTerminal::lastWait() const {
  if (waits_.empty()) throw std::logic_error("the program never waited for a key");
  return waits_.back();
}

}  // namespace qm::test
