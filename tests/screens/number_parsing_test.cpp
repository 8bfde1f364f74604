/*
 * Feeds rows of text to parseNumber and checks that each gives the exact double or the stated
 * failure. One parameterised body serves four tables: decimal text, radix forms after &, trailing
 * type marks, and the limits of double. Two plain tests then cover roundToInteger, which takes a
 * double to an integer from -32768 to 32767 and raises a fatal overflow outside that range.
 */
#include "screens/number_parsing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "console/fatal_error.h"
#include "support/fatal_errors.h"

namespace ppiterm {
namespace {

using Failure = ParsedNumber::Failure;

// A row without a third field expects success. In a failing row the 0 is a filler, since the value
// is compared only on success.
struct ParseCase {
  std::string text;
  double value;
  Failure failure = Failure::kNone;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ParseCase. Without it a failing row is named by a dump of its bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << '\'' << c.text << '\'';
}

class ParseNumberTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTable, GivesValueOrFailure) {
  const ParseCase& c = GetParam();
  const ParsedNumber result = parseNumber(c.text);
  EXPECT_EQ(result.failure, c.failure);
  if (c.failure == Failure::kNone) {
    EXPECT_EQ(result.value, c.value);
    // -0.0 == 0.0 is true, so the comparison above cannot see the sign. Rows such as "-0" need
    // this check.
    EXPECT_FALSE(std::signbit(result.value) && result.value == 0.0) << "negative zero";
  }
}

const double kMax = std::numeric_limits<double>::max();
// Half of this is about 2.47E-324: 2.5E-324 rounds up to it and 2.4E-324 falls to 0.
const double kTiniest = std::numeric_limits<double>::denorm_min();

// The longest readable start counts and the rest is dropped: "12abc" gives 12, "1.2.3" gives 1.2,
// and text without a leading digit gives 0 rather than a failure. Blanks inside are skipped, so "1
// E - 2" is 0.01.
INSTANTIATE_TEST_SUITE_P(
    Decimal, ParseNumberTable,
    ::testing::Values(ParseCase{"255", 255}, ParseCase{" +255", 255}, ParseCase{"2 5 5", 255},
                      ParseCase{"254.6", 254.6}, ParseCase{"1E2", 100}, ParseCase{"1e2", 100},
                      ParseCase{"1D2", 100}, ParseCase{"1d2", 100}, ParseCase{".5", 0.5},
                      ParseCase{"1.2.3", 1.2}, ParseCase{"1E", 1}, ParseCase{"-", 0},
                      ParseCase{".", 0}, ParseCase{"+E5", 0}, ParseCase{"0x1F", 0},
                      ParseCase{"12abc", 12}, ParseCase{"#", 0}, ParseCase{"\x84", 0},
                      ParseCase{"", 0}, ParseCase{"-0", 0}, ParseCase{"-0.000", 0},
                      ParseCase{"0E999", 0}, ParseCase{"- 5", -5}, ParseCase{"1 E - 2", 0.01},
                      ParseCase{"\t\n 12", 12}, ParseCase{"1\r2", 12},
                      // CR is skipped only inside a decimal number, so "&" is no radix here.
                      ParseCase{"\r&H10", 0, Failure::kTypeMismatch}, ParseCase{"1+2", 1},
                      ParseCase{"+-1", 0}, ParseCase{"000123.4500", 123.45},
                      ParseCase{"0.001", 0.001}, ParseCase{"-1.5E+3", -1500}));

// Up to FFFF the bits are read as a signed 16-bit number, above that as a signed 32-bit one:
// &HFFFF is -1, &H10000 is 65536, and a closing & makes &HFFFF& 65535. &O40000000000 would be
// 2^32, so its last digit is left out and 2^29 remains.
INSTANTIATE_TEST_SUITE_P(
    Radix, ParseNumberTable,
    ::testing::Values(ParseCase{"&HFF", 255}, ParseCase{"&hff", 255}, ParseCase{"&O377", 255},
                      ParseCase{"&o377", 255}, ParseCase{"&377", 255}, ParseCase{"&H+FF", 255},
                      ParseCase{"&H100", 256}, ParseCase{"&H", 0}, ParseCase{"&O", 0},
                      ParseCase{"&", 0}, ParseCase{"&H F", 0}, ParseCase{"&19", 1},
                      ParseCase{"&HFFFF", -1}, ParseCase{"&H8000", -32768},
                      ParseCase{"&H7FFF", 32767}, ParseCase{"&HFFFF&", 65535},
                      ParseCase{"&H10000", 65536}, ParseCase{"&HFFFFFFFF", -1},
                      ParseCase{"&H80000000", -2147483648.0}, ParseCase{"&H-1", -1},
                      ParseCase{"&H-8000", -32768}, ParseCase{" &HFF", 255},
                      ParseCase{"&HFFz", 255},
                      // Accumulation stops before the digit that would pass 32 bits.
                      ParseCase{"&HFFFFFFFFF", -1}, ParseCase{"&H123456789", 0x12345678},
                      ParseCase{"&O37777777777", -1}, ParseCase{"&O40000000000", 0x20000000}));

// A % wants a 16-bit integer and & a 32-bit one, while ! and # also take fractions. The spelling
// counts as well as the value: "1.%" and "1E2%" fail although 1 and 100 would fit, and a bare "%"
// fails where "0%" passes.
INSTANTIATE_TEST_SUITE_P(
    TypeMarks, ParseNumberTable,
    ::testing::Values(
        ParseCase{"100%", 100}, ParseCase{"-32768%", -32768}, ParseCase{"32767%", 32767},
        ParseCase{"&HFFFF%", -1}, ParseCase{"255&", 255}, ParseCase{"-2147483648&", -2147483648.0},
        ParseCase{"7!", 7}, ParseCase{"7#", 7}, ParseCase{"1.5!", 1.5}, ParseCase{"1E2#", 100},
        ParseCase{"12 %", 12}, ParseCase{"0%", 0},
        // In the radix form a blank ends the number: no mark follows it.
        ParseCase{"&H10000 %", 65536}, ParseCase{"32768%", 0, Failure::kTypeMismatch},
        ParseCase{"40000%", 0, Failure::kTypeMismatch},
        ParseCase{"1.5%", 0, Failure::kTypeMismatch}, ParseCase{"1.%", 0, Failure::kTypeMismatch},
        ParseCase{"1E2%", 0, Failure::kTypeMismatch}, ParseCase{"1E%", 0, Failure::kTypeMismatch},
        ParseCase{"%", 0, Failure::kTypeMismatch}, ParseCase{"-%", 0, Failure::kTypeMismatch},
        ParseCase{"&H%", 0, Failure::kTypeMismatch},
        ParseCase{"&H10000%", 0, Failure::kTypeMismatch},
        ParseCase{"2147483648&", 0, Failure::kTypeMismatch},
        ParseCase{"1.5&", 0, Failure::kTypeMismatch}, ParseCase{"2.5&", 0, Failure::kTypeMismatch},
        ParseCase{"-&H10", 0, Failure::kTypeMismatch}));

// Too large is a failure, too small is 0, and overflow is reported ahead of a misplaced %. Digits
// and exponent must be combined before the range is judged: a 1 with 400 zeros and E-400 is 1. An
// exponent of 10000 digits must not wrap round.
INSTANTIATE_TEST_SUITE_P(
    RangeAndRounding, ParseNumberTable,
    ::testing::Values(
        ParseCase{"1E308", 1e308}, ParseCase{"1E309", 0, Failure::kOverflow},
        ParseCase{"1E999", 0, Failure::kOverflow}, ParseCase{"9D400", 0, Failure::kOverflow},
        ParseCase{"-1E999", 0, Failure::kOverflow}, ParseCase{"1E999%", 0, Failure::kOverflow},
        ParseCase{"1E-999", 0}, ParseCase{"4.9E-324", kTiniest}, ParseCase{"2.5E-324", kTiniest},
        ParseCase{"-4.9E-324", -kTiniest}, ParseCase{"2.4E-324", 0},
        ParseCase{"1.7976931348623157E308", kMax},
        ParseCase{"1.7976931348623159E308", 0, Failure::kOverflow}, ParseCase{"0.0001E312", 1e308},
        // Digits after the 18th count as zeros: only the point moves.
        ParseCase{"123456789012345678999", 123456789012345678000.0},
        ParseCase{"0.000000000000000000012345678901234567891", 1.23456789012345678e-20},
        // The full text lies above the midpoint between 1 and the next double;
        // cut to 18 digits it lies below it.
        ParseCase{"1.000000000000000111999", 1.0},
        ParseCase{"1.00000000000000012", 1.0000000000000002},
        ParseCase{"1" + std::string(400, '0') + "E-400", 1},
        ParseCase{"0." + std::string(400, '0') + "1E401", 1},
        ParseCase{"1E" + std::string(9999, '0') + "2", 100},
        ParseCase{"1E" + std::string(10000, '9'), 0, Failure::kOverflow},
        ParseCase{"1E-" + std::string(10000, '9'), 0}));

struct RoundCase {
  double x;
  long expected;
};

TEST(RoundToInteger, NearestWithHalvesToEven) {
  // The range applies after rounding: -32768.5 goes to the even -32768 and is accepted.
  const RoundCase cases[] = {{0.4, 0},         {0.5, 0},           {0.51, 1},    {1.5, 2},
                             {2.5, 2},         {3.5, 4},           {254.5, 254}, {254.6, 255},
                             {-0.5, 0},        {-1.5, -2},         {-2.5, -2},   {-0.51, -1},
                             {32767.4, 32767}, {-32768.5, -32768}, {0.0, 0}};
  for (const RoundCase& c : cases) EXPECT_EQ(roundToInteger(c.x), c.expected) << c.x;
}

TEST(Rounding, OutOfRangeRaisesOverflow) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 32767.5 is a half whose even neighbour is 32768, just out of range, and -32768.51 rounds to
  // -32769. NaN fails every ordered comparison, so a range check must accept what lies inside
  // rather than reject what lies outside.
  for (double x : {32767.5, 32768.0, -32768.51, 1e10, nan, inf, -inf}) {
    EXPECT_TRUE(raisesFatalError(FatalError::kOverflow, [x] { roundToInteger(x); }))
        << "roundToInteger(" << x << ")";
  }
}

}  // namespace
}  // namespace ppiterm
