#pragma once

#include <cstdint>

#include "console/cp437_text.h"

namespace ppiterm {

class Console;

// Each bit as numberText of its quotient, most significant first, with one
// extra blank between bit 4 and bit 3: 170 -> " 1 0 1 0  1 0 1 0".
Cp437String bitPatternText(std::int16_t value);

// Two or more hex digits of the value's 16 bits and " HEX": 10 -> "0A HEX".
Cp437String hexFieldText(std::int16_t value);

// Writes the value on `row`: decimal from column 37, hex from 43, bits from 53.
void showPortValue(Console& console, int row, std::int16_t value);

}  // namespace ppiterm
