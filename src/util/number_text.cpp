#include "util/number_text.h"

namespace ppiterm {

std::string hexDigits(unsigned value, int digits, HexCase letters) {
  const char* symbols = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  do {
    text.insert(text.begin(), symbols[value & 0xF]);
    value >>= 4;
  } while (value != 0 || static_cast<int>(text.size()) < digits);
  return text;
}

}  // namespace ppiterm
