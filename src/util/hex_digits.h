#pragma once

#include <string>

namespace ppiterm {

enum class HexCase { kUpper, kLower };

// `value` as at least `digits` hex digits: hexDigits(0x37C, 3) is "37C",
// hexDigits(10, 2) "0A", hexDigits(0x1B, 2, HexCase::kLower) "1b". The one
// hex formatting of the program's texts (the screens' CP437 hex is built
// from it too).
std::string hexDigits(unsigned value, int digits, HexCase letters = HexCase::kUpper);

}  // namespace ppiterm
