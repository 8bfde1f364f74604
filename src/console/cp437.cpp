#include "console/cp437.h"

#include <unordered_map>

namespace ppiterm {

std::optional<std::uint8_t> unicodeToCp437(char32_t character) {
  static const auto table = [] {
    std::unordered_map<char32_t, std::uint8_t> map;
    for (int code = 1; code <= 255; ++code) {
      map.emplace(cp437ToUnicode(static_cast<std::uint8_t>(code)), static_cast<std::uint8_t>(code));
    }
    map.emplace(U'\u03B2', 0xE1);
    return map;
  }();
  auto found = table.find(character);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

}  // namespace ppiterm
