#pragma once

#include <cstdint>
#include <string_view>

// What each key does in the line editor: a table for the one-byte keys and
// one for the extended keys (console/keys.h), read by LineEditor::apply.
namespace ppiterm::line_editor_keys {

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

// The rule of one key text; a text that is no key does nothing.
KeyRule ruleOf(std::string_view key);

}  // namespace ppiterm::line_editor_keys
