#include "console/text.h"

#include <gtest/gtest.h>

#include "console/fatal_error.h"

namespace ppiterm {
namespace {

TEST(NumberText, SignPositionAndDigits) {
  const struct {
    long value;
    const char* text;
  } cases[] = {{0, " 0"},         {5, " 5"},          {-5, "-5"}, {255, " 255"},
               {32767, " 32767"}, {-32768, "-32768"}, {1, " 1"}};
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(HexText, UnsignedUpperCaseWithoutLeadingZeros) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{0, "0"},         {255, "FF"}, {888, "378"}, {890, "37A"},
               {-1, "FFFFFFFF"}, {155, "9B"}, {10, "A"},    {INT32_MIN, "80000000"}};
  for (const auto& c : cases) EXPECT_EQ(hexText(c.value), c.text) << c.value;
}

TEST(UpperText, OnlyAsciiLettersChange) {
  EXPECT_EQ(upperText("q"), "Q");
  EXPECT_EQ(upperText("aZz09&h"), "AZZ09&H");
  EXPECT_EQ(upperText("\x84\x94\x81\xE1"), "\x84\x94\x81\xE1");  // ä ö ü ß stay
  EXPECT_EQ(upperText(""), "");
  EXPECT_EQ(upperText(std::string("\0a", 2)), std::string("\0A", 2));
}

TEST(SpaceText, CountsAndNegative) {
  EXPECT_EQ(spaceText(0), "");
  EXPECT_EQ(spaceText(20), std::string(20, ' '));
  try {
    spaceText(-1);
    FAIL() << "no FatalError";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.number(), 5);
  }
}

}  // namespace
}  // namespace ppiterm
