#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <type_traits>

namespace ppiterm {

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
