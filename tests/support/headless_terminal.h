#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace ppiterm {

// A terminal without a screen: keys come from a script, what would be shown
// is kept for inspection. A test double for the tests and the benchmarks.
class HeadlessTerminal : public Terminal {
 public:
  // Each element is one key text; a plain string adds one key per byte.
  void type(std::string_view characters) {
    for (char c : characters) keys_.emplace_back(1, c);
  }
  void press(std::string key) { keys_.push_back(std::move(key)); }

  void present(const Screen& screen) override {
    shown_ = screen;
    ++presents_;
  }
  std::string readKey() override {
    if (keys_.empty()) throw InputEnded();
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void bell() override { ++bells_; }
  void discardTypeahead() override {
    discarded_ += keys_.size();
    keys_.clear();
  }
  bool interactive() const override { return interactive_; }

  void setInteractive(bool interactive) { interactive_ = interactive; }
  int bells() const { return bells_; }
  int presents() const { return presents_; }
  std::size_t discarded() const { return discarded_; }
  std::size_t pendingKeys() const { return keys_.size(); }
  const Screen& shown() const { return shown_; }

 private:
  std::deque<std::string> keys_;
  Screen shown_;
  int bells_ = 0;
  int presents_ = 0;
  std::size_t discarded_ = 0;
  bool interactive_ = false;
};

}  // namespace ppiterm
