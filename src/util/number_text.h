#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Numbers as text: the one hex formatting of the program's texts, and the
// one strict reading of a whole number.
namespace ppiterm {

enum class HexCase { kUpper, kLower };

// `value` as at least `digits` hex digits: hexDigits(0x37C, 3) is "37C",
// hexDigits(10, 2) "0A", hexDigits(0x1B, 2, HexCase::kLower) "1b". The
// screens' CP437 hex is built from it too.
inline std::string hexDigits(unsigned value, int digits, HexCase letters = HexCase::kUpper) {
  const char* symbols = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), symbols[value & 0xF]);
    value >>= 4;
  } while (value != 0 || static_cast<int>(text.size()) < digits);
  return text;
}

// `text` as one number of digits in `base` and nothing else: no sign, no
// blank, no prefix, and a value that fits `Number`. Unsigned only, so that
// a minus sign is refused as any other stray character.
template <typename Number>
requires std::is_unsigned_v<Number> std::optional<Number> parseWholeNumber(std::string_view text,
                                                                           int base = 10) {
  Number value = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value, base);
  if (text.empty() || error != std::errc() || end != last) return std::nullopt;
  return value;
}

}  // namespace ppiterm
