#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/Canvas.h"
#include "console/KeyValue.h"
#include "console/Screen.h"
#include "console/Terminal.h"

namespace qm::test {

// The scripted keyboard ran out while the program waited for a key: the test's script is over.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("scripted keyboard exhausted") {}
};

// A terminal for tests: keys come from a script, and every wait for a key keeps a snapshot of
// the screen as the user would see it then.
class ScriptedTerminal : public Terminal {
public:
  ScriptedTerminal() = default;
  explicit ScriptedTerminal(std::initializer_list<KeyValue> keys) { type(keys); }

  void type(const KeyValue& key) { keys_.push_back({key, {}, {}}); }
  void type(std::initializer_list<KeyValue> keys) {
    for (const KeyValue& key : keys)
      type(key);
  }
  // Each byte of `text` as an ordinary key.
  void typeText(const std::string& text);
  // The user stops typing here and looks: the program finds no key waiting, however often it
  // asks, until it waits; the screen of that wait is kept in waits().
  void look() { keys_.push_back({}); }
  // The same, and while the program waits `meanwhile` runs (the host rewrites the log, ...).
  void look(std::function<void()> meanwhile) {
    keys_.push_back({std::nullopt, std::move(meanwhile), {}});
  }
  // The terminal is resized to `rows` x `columns` here, and the user looks: the program finds no
  // key waiting, but a new size.
  void resize(int rows, int columns) { keys_.push_back({std::nullopt, {}, Size{rows, columns}}); }
  // The terminal's size from the start.
  void setSize(int rows, int columns) { size_ = {rows, columns}; }

  void present(const Screen& screen) override;
  void presentCanvas(const Canvas& canvas) override;
  Size size() override { return size_; }
  KeyValue readKey() override;
  void waitForInput() override;
  // As waitForInput: the script's steps say what happens meanwhile.
  void waitForInputOr(int /*descriptor*/,
                      std::optional<std::chrono::milliseconds> /*timeout*/) override {
    waitForInput();
  }
  void discardTypeahead() override;
  void pause(std::chrono::milliseconds duration) override;
  Clock::time_point now() override { return clock_; }

  // The screen at each wait for a key, oldest first.
  const std::vector<Screen>& waits() const { return waits_; }
  const Screen& lastWait() const;
  // The canvas at each wait for a key, for a program that presents canvases.
  const std::vector<Canvas>& canvasWaits() const { return canvasWaits_; }
  const Canvas& lastCanvasWait() const;
  const Canvas* lastCanvas() const { return lastCanvas_; }
  int presents() const { return presents_; }
  int discards() const { return discards_; }
  std::size_t keysLeft() const { return keys_.size(); }
  // Moves the fake clock on, as time passing between outputs would.
  void advance(std::chrono::milliseconds duration) { clock_ += duration; }

private:
  struct Step {
    std::optional<KeyValue> key;  // nullopt: a look()
    std::function<void()> meanwhile;
    std::optional<Size> resize;
  };

  std::deque<Step> keys_;
  std::vector<Screen> waits_;
  std::vector<Canvas> canvasWaits_;
  const Screen* lastPresented_ = nullptr;
  const Canvas* lastCanvas_ = nullptr;
  Size size_;
  int presents_ = 0;
  int discards_ = 0;
  Clock::time_point clock_{};
};

}  // namespace qm::test
