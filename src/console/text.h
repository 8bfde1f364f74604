#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts are CP437 byte strings throughout the program.
namespace ppiterm {

// A blank (or "-") followed by the decimal digits: 5 -> " 5", -5 -> "-5".
std::string numberText(long value);

// The value read as an unsigned 32-bit number in upper-case hex, no leading zeros.
std::string hexText(std::int32_t value);

// A copy with the bytes a-z made A-Z; every other byte, umlauts included, stays.
std::string upperText(std::string_view text);

// `count` blanks; a negative count raises FatalError 5.
std::string spaceText(int count);

}  // namespace ppiterm
