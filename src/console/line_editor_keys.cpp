#include "console/line_editor_keys.h"

#include <array>
#include <utility>

#include "console/keys.h"

namespace ppiterm::line_editor_keys {
namespace {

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

}  // namespace

KeyRule ruleOf(std::string_view key) {
  if (key.size() == 1) return characterRules()[static_cast<std::uint8_t>(key[0])];
  if (keys::isExtended(key)) return extendedRules()[keys::scanOf(key)];
  return {};
}

}  // namespace ppiterm::line_editor_keys
