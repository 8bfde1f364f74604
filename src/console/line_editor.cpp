#include "console/line_editor.h"

#include <algorithm>

#include "console/line_editor_keys.h"

namespace ppiterm {
namespace {

using line_editor_keys::Action;
using line_editor_keys::KeyRule;

bool isWordCharacter(Cp437Char c) {
  const std::uint8_t code = codeOf(c);
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') ||
         (code >= '0' && code <= '9');
}

std::size_t previousWordStart(Cp437View text, std::size_t index) {
  while (index > 0 && !isWordCharacter(text[index - 1])) --index;
  while (index > 0 && isWordCharacter(text[index - 1])) --index;
  return index;
}

std::size_t nextWordStart(Cp437View text, std::size_t index) {
  while (index < text.size() && isWordCharacter(text[index])) ++index;
  while (index < text.size() && !isWordCharacter(text[index])) ++index;
  return index;
}

using Outcome = LineEditor::Outcome;

Outcome changedFrom(std::size_t index) {
  Outcome outcome;
  outcome.changedFrom = index;
  return outcome;
}

Outcome bell() {
  Outcome outcome;
  outcome.bell = true;
  return outcome;
}

Outcome signalled(LineEditor::Signal signal) {
  Outcome outcome;
  outcome.signal = signal;
  return outcome;
}

}  // namespace

// One case per action of the key tables, each a line or two: kept as one
// switch so that a new action cannot be left without its case.
LineEditor::Outcome LineEditor::apply(std::string_view key) {
  const KeyRule rule = line_editor_keys::ruleOf(key);
  if (rule.endsInsert) mode_ = Mode::kOverwrite;
  switch (rule.action) {
    case Action::kNothing:
      return {};
    case Action::kType:
      // A character key's text is its CP437 code.
      return type(cp437Char(static_cast<std::uint8_t>(key[0])));
    case Action::kLeft:
      if (cursor_ > 0) --cursor_;
      return {};
    case Action::kRight:
      if (cursor_ == text_.size()) return type(cp437Char(' '));
      ++cursor_;
      return {};
    case Action::kHome:
      cursor_ = 0;
      return {};
    case Action::kEnd:
      cursor_ = text_.size();
      return {};
    case Action::kWordLeft:
      cursor_ = previousWordStart(text_, cursor_);
      return {};
    case Action::kWordRight:
      cursor_ = nextWordStart(text_, cursor_);
      return {};
    case Action::kBackspace:
      // At index 0 it takes the first character, not the one before.
      if (cursor_ == 0) return erase(0, text_.empty() ? 0 : 1);
      --cursor_;
      return erase(cursor_, 1);
    case Action::kDelete:
      return erase(cursor_, cursor_ < text_.size() ? 1 : 0);
    case Action::kDeleteToEnd:
      return erase(cursor_, text_.size() - cursor_);
    case Action::kClear:
      cursor_ = 0;
      return erase(0, text_.size());
    case Action::kToggleMode:
      mode_ = mode_ == Mode::kInsert ? Mode::kOverwrite : Mode::kInsert;
      return {};
    case Action::kTab:
      return type(cp437Char(' '), 8 - cursor_ % 8);
    case Action::kFunctionKeyLine:
      return signalled(Signal::kToggleFunctionKeyLine);
    case Action::kEnter:
      return signalled(Signal::kEnter);
    case Action::kBreak:
      return signalled(Signal::kBreak);
    case Action::kBell:
      return bell();
  }
  return {};
}

LineEditor::Outcome LineEditor::type(Cp437Char c, std::size_t count) {
  const std::size_t end = cursor_ + count;
  const std::size_t length =
      mode_ == Mode::kInsert ? text_.size() + count : std::max(text_.size(), end);
  if (length > kMaxEntryLength) return bell();
  if (mode_ == Mode::kInsert) {
    text_.insert(cursor_, count, c);
  } else {
    text_.replace(cursor_, std::min(count, text_.size() - cursor_), count, c);
  }
  const std::size_t from = cursor_;
  cursor_ = end;
  return changedFrom(from);
}

LineEditor::Outcome LineEditor::erase(std::size_t from, std::size_t count) {
  if (count == 0) return {};
  text_.erase(from, count);
  return changedFrom(from);
}

}  // namespace ppiterm
