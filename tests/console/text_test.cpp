#include "console/text.h"

#include <gtest/gtest.h>

#include <limits>

#include "console/fatal_error.h"
#include "support/console_text.h"
#include "support/fatal_errors.h"

namespace ppiterm {
namespace {

TEST(NumberText, SignPositionAndDigits) {
  const struct {
    long value;
    Cp437View text;
  } cases[] = {{0, " 0"_cp},
               {5, " 5"_cp},
               {-5, "-5"_cp},
               {255, " 255"_cp},
               {32767, " 32767"_cp},
               {-32768, "-32768"_cp},
               {1, " 1"_cp},
               {std::numeric_limits<long>::max(), " 9223372036854775807"_cp},
               {std::numeric_limits<long>::min(), "-9223372036854775808"_cp}};
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(HexText, UnsignedUpperCaseWithoutLeadingZerosBeyondTheMinimum) {
  const struct {
    std::int32_t value;
    int minDigits;
    Cp437View text;
  } cases[] = {{0, 1, "0"_cp},         {255, 1, "FF"_cp},
               {888, 1, "378"_cp},     {890, 1, "37A"_cp},
               {-1, 1, "FFFFFFFF"_cp}, {155, 1, "9B"_cp},
               {10, 1, "A"_cp},        {INT32_MIN, 1, "80000000"_cp},
               {10, 2, "0A"_cp},       {0, 4, "0000"_cp},
               {0x1A2B, 4, "1A2B"_cp}, {0x12345, 4, "12345"_cp}};
  for (const auto& c : cases) {
    EXPECT_EQ(hexText(c.value, c.minDigits), c.text) << c.value << "/" << c.minDigits;
  }
}

TEST(UpperText, OnlyAsciiLettersChange) {
  EXPECT_EQ(upperText("q"_cp), "Q"_cp);
  EXPECT_EQ(upperText("aZz09&h"_cp), "AZZ09&H"_cp);
  EXPECT_EQ(upperText("äöüß"_cp), "äöüß"_cp);
  EXPECT_EQ(upperText(""_cp), ""_cp);
  EXPECT_EQ(upperText(cp437Codes(std::string("\0a", 2))), cp437Codes(std::string("\0A", 2)));
}

TEST(SpaceText, CountsAndNegative) {
  EXPECT_EQ(spaceText(0), ""_cp);
  EXPECT_EQ(spaceText(20), Cp437String(20, cp437Char(' ')));
  EXPECT_TRUE(raisesFatalError(5, [] { spaceText(-1); }));
}

}  // namespace
}  // namespace ppiterm
