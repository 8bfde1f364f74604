#pragma once

#include <cstdint>

#include "console/cp437_text.h"

// Texts built at run time for the screen.
namespace ppiterm {

// A blank (or "-") followed by the decimal digits: 5 -> " 5", -5 -> "-5".
Cp437String numberText(long value);

// The value read as an unsigned 32-bit number in upper-case hex, no leading
// zeros beyond `minDigits`: hexText(10, 2) -> "0A".
Cp437String hexText(std::int32_t value, int minDigits = 1);

// A copy with a-z made A-Z; every other character, umlauts included, stays.
Cp437String upperText(Cp437View text);

// `count` blanks; a negative count raises FatalError 5.
Cp437String spaceText(int count);

}  // namespace ppiterm
