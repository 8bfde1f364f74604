#include "console/line_editor.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/keys.h"

namespace ppiterm {

namespace {

// What each key does in the line editor: a table for the one-byte keys and
// one for the extended keys (console/keys.h).
enum class Action : std::uint8_t {
  kNothing,
  kType,  // the key's own code goes into the text
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kBackspace,
  kDelete,
  kDeleteToEnd,
  kClear,
  kToggleMode,
  kTab,
  kFunctionKeyLine,
  kEnter,
  kBreak,
  kBell,
};

struct KeyRule {
  Action action = Action::kNothing;
  bool endsInsert = false;  // switches insert mode off before acting
};

using RuleTable = std::array<KeyRule, 256>;

// One-byte keys: the characters 32 to 255 and most control codes are typed.
const RuleTable& characterRules() {
  static const RuleTable rules = [] {
    RuleTable table;
    table.fill({Action::kType, false});
    table[0] = {};
    const std::pair<char, KeyRule> controlKeys[] = {
        {keys::ctrl('B'), {Action::kWordLeft, true}},
        {keys::kCtrlC, {Action::kBreak, true}},
        {keys::ctrl('E'), {Action::kDeleteToEnd, true}},
        {keys::ctrl('F'), {Action::kWordRight, true}},
        {keys::ctrl('G'), {Action::kBell, false}},
        {keys::kBackspace, {Action::kBackspace, false}},
        {keys::kTab, {Action::kTab, false}},
        {keys::ctrl('J'), {Action::kNothing, true}},
        {keys::ctrl('K'), {Action::kHome, true}},
        {keys::ctrl('L'), {Action::kBell, false}},
        {keys::kEnter, {Action::kEnter, true}},
        {keys::ctrl('N'), {Action::kEnd, true}},
        {keys::ctrl('R'), {Action::kToggleMode, false}},
        {keys::ctrl('T'), {Action::kFunctionKeyLine, false}},
        {keys::ctrl('U'), {Action::kClear, true}},
        {keys::kEscape, {Action::kClear, true}},
        {28, {Action::kRight, true}},  // Ctrl+backslash
        {29, {Action::kLeft, true}},   // Ctrl+]
        {30, {Action::kBell, false}},  // Ctrl+^
        {31, {Action::kBell, false}},  // Ctrl+_
    };
    for (const auto& [code, rule] : controlKeys) table[static_cast<std::uint8_t>(code)] = rule;
    return table;
  }();
  return rules;
}

// Extended keys by scan code; every key not named does nothing (F1 to F12
// among them, on purpose).
const RuleTable& extendedRules() {
  static const RuleTable rules = [] {
    RuleTable table{};
    const std::pair<std::uint8_t, KeyRule> editingKeys[] = {
        {keys::kLeft, {Action::kLeft, true}},
        {keys::kRight, {Action::kRight, true}},
        {keys::kHome, {Action::kHome, true}},
        {keys::kEnd, {Action::kEnd, true}},
        {keys::kCtrlLeft, {Action::kWordLeft, true}},
        {keys::kCtrlRight, {Action::kWordRight, true}},
        {keys::kDel, {Action::kDelete, false}},
        {keys::kCtrlEnd, {Action::kDeleteToEnd, true}},
        {keys::kIns, {Action::kToggleMode, false}},
    };
    for (const auto& [scan, rule] : editingKeys) table[scan] = rule;

    const KeyRule bell{Action::kBell, false};
    for (std::uint8_t scan :
         {keys::kUp, keys::kDown, keys::kPgUp, keys::kPgDn, keys::kCtrlHome, keys::kCtrlPgUp,
          keys::kCtrlPgDn, keys::kShiftTab, keys::kCtrlPrtSc, keys::kCtrl2}) {
      table[scan] = bell;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) table[keys::altScan(letter)] = bell;
    for (char digit = '0'; digit <= '9'; ++digit) table[keys::altScan(digit)] = bell;
    for (int n = 1; n <= 12; ++n) {
      for (keys::Modifier modifier :
           {keys::Modifier::kShift, keys::Modifier::kCtrl, keys::Modifier::kAlt}) {
        table[keys::functionKeyScan(n, modifier)] = bell;
      }
    }
    return table;
  }();
  return rules;
}

// The rule of one key text; a text that is no key does nothing.
KeyRule ruleOf(std::string_view key) {
  if (key.size() == 1) return characterRules()[static_cast<std::uint8_t>(key[0])];
  if (keys::isExtended(key)) return extendedRules()[keys::scanOf(key)];
  return {};
}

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

}  // namespace

// One case per action of the key tables, each a line or two: kept as one
// switch so that a new action cannot be left without its case.
LineEditor::Outcome LineEditor::apply(std::string_view key) {
  const KeyRule rule = ruleOf(key);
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
      return {.signal = Signal::kToggleFunctionKeyLine};
    case Action::kEnter:
      return {.signal = Signal::kEnter};
    case Action::kBreak:
      return {.signal = Signal::kBreak};
    case Action::kBell:
      return {.bell = true};
  }
  return {};
}

LineEditor::Outcome LineEditor::type(Cp437Char c, std::size_t count) {
  const std::size_t end = cursor_ + count;
  const std::size_t length =
      mode_ == Mode::kInsert ? text_.size() + count : std::max(text_.size(), end);
  if (length > kMaxEntryLength) return {.bell = true};
  if (mode_ == Mode::kInsert) {
    text_.insert(cursor_, count, c);
  } else {
    text_.replace(cursor_, std::min(count, text_.size() - cursor_), count, c);
  }
  const std::size_t from = cursor_;
  cursor_ = end;
  return {from};
}

LineEditor::Outcome LineEditor::erase(std::size_t from, std::size_t count) {
  if (count == 0) return {};
  text_.erase(from, count);
  return {from};
}

}  // namespace ppiterm
