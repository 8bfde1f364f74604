#include "board/value_rendering.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "support/console_text.h"
#include "support/headless_terminal.h"

namespace ppiterm {
namespace {

TEST(ValueRendering, HexFieldAndBitPattern) {
  const struct {
    std::int16_t value;
    Cp437View hex;
    Cp437View bits;
  } cases[] = {
      {0, "00 HEX"_cp, " 0 0 0 0  0 0 0 0"_cp},    {1, "01 HEX"_cp, " 0 0 0 0  0 0 0 1"_cp},
      {5, "05 HEX"_cp, " 0 0 0 0  0 1 0 1"_cp},    {10, "0A HEX"_cp, " 0 0 0 0  1 0 1 0"_cp},
      {15, "0F HEX"_cp, " 0 0 0 0  1 1 1 1"_cp},   {16, "10 HEX"_cp, " 0 0 0 1  0 0 0 0"_cp},
      {56, "38 HEX"_cp, " 0 0 1 1  1 0 0 0"_cp},   {128, "80 HEX"_cp, " 1 0 0 0  0 0 0 0"_cp},
      {170, "AA HEX"_cp, " 1 0 1 0  1 0 1 0"_cp},  {255, "FF HEX"_cp, " 1 1 1 1  1 1 1 1"_cp},
      {256, "100 HEX"_cp, " 2 0 0 0  0 0 0 0"_cp}, {-1, "FFFF HEX"_cp, "-1 1 1 1  1 1 1 1"_cp},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hexFieldText(c.value), c.hex) << c.value;
    EXPECT_EQ(bitPatternText(c.value), c.bits) << c.value;
  }
}

TEST(ShowPortValue, FieldsUnderTheHeaderColumns) {
  HeadlessTerminal terminal;
  Console console(terminal);
  console.setColour(15, 1);
  console.clearScreen();
  showPortValue(console, 10, 90);
  EXPECT_EQ(rowText(console, 10, 36, 70), "  90   5A HEX     0 1 0 1  1 0 1 0 ");
  EXPECT_EQ(console.cell(10, 54).character, '0');  // bit 7 under the header's "7"
  EXPECT_EQ(console.cell(10, 69).character, '0');  // bit 0 under "0"
  EXPECT_EQ(console.cursor().row, 11);
}

TEST(ShowPortValue, ShorterValueLeavesNoDigitOfTheOld) {
  HeadlessTerminal terminal;
  Console console(terminal);
  console.setColour(15, 1);
  console.clearScreen();
  showPortValue(console, 8, 200);
  showPortValue(console, 8, 7);
  EXPECT_EQ(rowText(console, 8, 37, 48), " 7    07 HEX");
  for (int column = 37; column <= 48; ++column) {
    EXPECT_EQ(console.cell(8, column).attribute, 0x1F) << column;
  }
}

}  // namespace
}  // namespace ppiterm
