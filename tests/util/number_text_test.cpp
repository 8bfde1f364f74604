#include "util/number_text.h"

#include <gtest/gtest.h>

namespace ppiterm {
namespace {

TEST(HexDigits, PadsToTheDigitsAskedForAndNeverCutsAValue) {
  EXPECT_EQ(hexDigits(0x37C, 3), "37C");
  EXPECT_EQ(hexDigits(10, 2), "0A");
  EXPECT_EQ(hexDigits(0, 2), "00");
  EXPECT_EQ(hexDigits(0, 1), "0");
  EXPECT_EQ(hexDigits(0x1234, 2), "1234");
  EXPECT_EQ(hexDigits(0xFFFFFFFFu, 1), "FFFFFFFF");
  EXPECT_EQ(hexDigits(0x1B, 2, HexCase::kLower), "1b");
  EXPECT_EQ(hexDigits(0xAB, 4, HexCase::kLower), "00ab");
}

}  // namespace
}  // namespace ppiterm
