
/*
 * Runs simulated wiring faults through the line fault finder and checks which line each is blamed
 * on. A Wiring maps a driven byte to the byte that arrives; readingsThrough applies it to the
 * self-test patterns, and findLineFaults has to work back from those pairs alone. The last test
 * pins down the patterns themselves, since the diagnosis can only be as good as they are.
 */
#include <gtest/gtest.h>

#include <functional>

#include "board/self_test.h"

namespace ppiterm {
namespace {

using Kind = LineFault::Kind;
// What arrives for a driven byte.
using Wiring = std::function<std::uint8_t(std::uint8_t)>;

bool bitOf(std::uint8_t byte, int bit) {
  return (byte >> bit) & 1;
}
std::uint8_t withBit(std::uint8_t byte, int bit, bool value) {
  return static_cast<std::uint8_t>(value ? byte | (1u << bit) : byte & ~(1u << bit));
}

std::vector<PatternReading> readingsThrough(const Wiring& wiring) {
  std::vector<PatternReading> readings;
  for (std::uint8_t pattern : selfTestPatterns()) readings.push_back({pattern, wiring(pattern)});
  return readings;
}

// Captures by value, because the returned function outlives the parameters.
Wiring stuck(int bit, bool value) {
  return [=](std::uint8_t b) { return withBit(b, bit, value); };
}
Wiring bridged(int a, int b, bool wiredAnd) {
  return [=](std::uint8_t byte) {
    const bool level =
        wiredAnd ? bitOf(byte, a) && bitOf(byte, b) : bitOf(byte, a) || bitOf(byte, b);
    return withBit(withBit(byte, a, level), b, level);
  };
}
Wiring swapped(int a, int b) {
  return [=](std::uint8_t byte) {
    return withBit(withBit(byte, a, bitOf(byte, b)), b, bitOf(byte, a));
  };
}
Wiring both(Wiring first, Wiring second) {
  return [=](std::uint8_t byte) { return second(first(byte)); };
}

TEST(LineFaults, EachFaultIsNamedByItsLine) {
  const struct {
    std::string_view what;
    Wiring wiring;
    // Order counts. In a kCrossed entry the first number is the line that reads wrongly and the
    // second the line whose signal it carries: {6, 4} means 4 arrives on 6. A swap therefore gives
    // two entries, a bridge one.
    std::vector<LineFault> faults;
  } cases[] = {
      {"sound", [](std::uint8_t b) { return b; }, {}},
      {"bit 0 held low", stuck(0, false), {{Kind::kStuckAt0, 0}}},
      {"bit 7 held low", stuck(7, false), {{Kind::kStuckAt0, 7}}},
      {"bit 3 held high or open", stuck(3, true), {{Kind::kStuckAt1, 3}}},
      {"every line open (no cable)",
       [](std::uint8_t) { return 0xFF; },
       {{Kind::kStuckAt1, 0},
        {Kind::kStuckAt1, 1},
        {Kind::kStuckAt1, 2},
        {Kind::kStuckAt1, 3},
        {Kind::kStuckAt1, 4},
        {Kind::kStuckAt1, 5},
        {Kind::kStuckAt1, 6},
        {Kind::kStuckAt1, 7}}},
      {"3 and 5 bridged, the low one wins", bridged(3, 5, true), {{Kind::kBridged, 3, 5}}},
      {"6 and 7 bridged, the high one wins", bridged(6, 7, false), {{Kind::kBridged, 6, 7}}},
      {"neighbours 0 and 1 bridged", bridged(0, 1, true), {{Kind::kBridged, 0, 1}}},
      {"1 and 2 swapped", swapped(1, 2), {{Kind::kCrossed, 1, 2}, {Kind::kCrossed, 2, 1}}},
      {"4 arrives on 6, 4 open",
       [](std::uint8_t b) { return withBit(withBit(b, 6, bitOf(b, 4)), 4, true); },
       {{Kind::kStuckAt1, 4}, {Kind::kCrossed, 6, 4}}},
      {"bit 2 inverted",
       [](std::uint8_t b) { return static_cast<std::uint8_t>(b ^ 0x04); },
       {{Kind::kWrongReadings, 2}}},
      {"two faults at once",
       both(stuck(0, false), bridged(4, 5, true)),
       {{Kind::kStuckAt0, 0}, {Kind::kBridged, 4, 5}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(findLineFaults(readingsThrough(c.wiring)), c.faults) << c.what;
  }
}

// The patterns: the four fixed bytes, then a one and a zero walking up.
TEST(LineFaults, ThePatternsDriveEveryLineBothWaysAlone) {
  EXPECT_EQ(selfTestPatterns(), (std::vector<std::uint8_t>{0x00, 0xFF, 0x55, 0xAA, 0x01, 0x02, 0x04,
                                                           0x08, 0x10, 0x20, 0x40, 0x80, 0xFE, 0xFD,
                                                           0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F}));
}

}  // namespace
}  // namespace ppiterm
