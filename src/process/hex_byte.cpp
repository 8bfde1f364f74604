#include "process/hex_byte.h"

#include "process/whole_number.h"

namespace ppiterm {

bool hasHexBytePrefix(std::string_view text) {
  return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

std::optional<std::uint8_t> parseHexByte(std::string_view text) {
  if (!hasHexBytePrefix(text)) return std::nullopt;
  return parseWholeNumber<std::uint8_t>(text.substr(2), 16);
}

}  // namespace ppiterm
