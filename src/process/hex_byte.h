#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ppiterm {

// A byte as shell users write it: "0x" or "0X", then one or more hex digits,
// at most 0xFF. The options and the commands both take it.

// Whether `text` begins with the prefix, so that it is meant as such a byte.
bool hasHexBytePrefix(std::string_view text);

// The byte; none when `text` is not the prefix and hex digits up to 0xFF.
std::optional<std::uint8_t> parseHexByte(std::string_view text);

}  // namespace ppiterm
