#include "process/hex_byte.h"

#include <charconv>

namespace ppiterm {

bool hasHexBytePrefix(std::string_view text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

std::optional<std::uint8_t> parseHexByte(std::string_view text) {
  if (!hasHexBytePrefix(text)) return std::nullopt;
  text.remove_prefix(2);
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 0xFF) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace ppiterm
