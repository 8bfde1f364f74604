#include "board/value_rendering.h"

#include "console/console.h"
#include "console/cp437_text.h"

namespace ppiterm {
namespace {

// Division rounded towards minus infinity.
long floorDivide(long dividend, long divisor) {
  long quotient = dividend / divisor;
  if (dividend % divisor != 0 && dividend < 0) --quotient;
  return quotient;
}

}  // namespace

Cp437String bitPatternText(std::int16_t value) {
  long rest = value;
  Cp437String text;
  for (int e = 7; e >= 0; --e) {
    long power = 1L << e;
    long bit = floorDivide(rest, power);
    text += numberText(bit);
    rest -= bit * power;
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
