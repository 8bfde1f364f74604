#include "board/value_rendering.h"

#include "console/console.h"
#include "console/cp437_text.h"

namespace ppiterm {
Cp437String bitPatternText(std::int16_t value) {
  long rest = value;
  Cp437String text;
  for (int e = 7; e >= 0; --e) {
    const long bit = rest >> e;  // the quotient by 2^e, rounded towards minus infinity
    text += numberText(bit);
    rest -= bit * (1L << e);
  }
  return text.substr(0, 8) + " "_cp + text.substr(text.size() - 8);
}

Cp437String hexFieldText(std::int16_t value) {
  return hexText(static_cast<std::uint16_t>(value), 2) + " HEX"_cp;
}

void showPortValue(Console& console, int row, std::int16_t value) {
  console.moveTo(row, 37);
  console.writeLine("    "_cp);
  console.moveTo(row, 37);
  console.writeNumber(value);
  console.moveTo(row, 43);
  console.writeLine(hexFieldText(value));
  console.moveTo(row, 53);
  console.writeLine(bitPatternText(value));
}

}  // namespace ppiterm
