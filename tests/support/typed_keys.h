#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "support/headless_terminal.h"

namespace ppiterm {

// Key texts from parts: an extended key ("\0" and a scan code) stays one key,
// any other part is one key per byte, as typed.
inline std::vector<std::string> keySequence(std::initializer_list<std::string_view> parts) {
  std::vector<std::string> sequence;
  for (std::string_view part : parts) {
    if (keys::isExtended(part)) {
      sequence.emplace_back(part);
    } else {
      for (char c : part) sequence.emplace_back(1, c);
    }
  }
  return sequence;
}

// Queues the keys on the terminal, to be read in this order.
inline void typeKeys(HeadlessTerminal& terminal, const std::vector<std::string>& sequence) {
  for (const std::string& key : sequence) terminal.press(key);
}

}  // namespace ppiterm
