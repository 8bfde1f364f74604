// The benchmark's byte floor: the least output that changes one screen into
// another, on small screens whose least output is known by hand.
#include "byte_floor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "e2e/emulated_terminal.h"

namespace ppiterm::bench {
namespace {

constexpr int kRows = 5;
constexpr int kColumns = 20;

Snapshot screenAfter(const std::string& bytes) {
  EmulatedTerminal screen(kRows, kColumns);
  screen.feed(bytes);
  return screen.snapshot();
}

struct Case {
  const char* name;
  std::string before;  // bytes that draw the screen before
  std::string change;  // bytes a program writes after them
  std::size_t least;   // the fewest bytes that show the same
  bool backColourErase = true;
};

const Case kCases[] = {
    {"nothing changes", "\x1b[2;2HAB", "\x1b[2;2HAB", 0},
    {"one character far away: a cursor position", "", "\x1b[3;5HX", 7},      // CSI 3;5H X
    {"to the last column, then on by the autowrap", "", "\x1b[1;20HAB", 7},  // CSI 19C A B
    {"back to the start of the row: a carriage return", "\x1b[2;1HA.B", "\x1b[2;1HX.Y", 4},
    {"an unchanged cell between two changes is written, not jumped", "\x1b[2;5HA.B", "\x1b[2;5HX.Y",
     6},  // three backspaces from right of B, X.Y
    {"a colour costs its SGR", "", "\x1b[31mR", 6},
    {"a reset and the new colour, where shorter than switching each attribute off", "\x1b[1;31mA",
     "\x1b[m\x1b[32mB", 7},  // CSI ;32m B
    {"a screen of one background: the pen and an erase", "", "\x1b[44m\x1b[2J", 9},
    {"a blank's foreground shows nothing", "\x1b[44m\x1b[2J", "\x1b[97;44m\x1b[2J", 0},
    {"without background colour erase, a blue screen is written blank by blank", "",
     "\x1b[44m\x1b[2J", 108, false},  // CSI 44m, 100 blanks, CSI H
    {"without background colour erase, an erase to the default colours still counts",
     "\x1b[44m\x1b[2J", "\x1b[m\x1b[2J", 7, false},
    {"only the cursor: line feeds", "", "\x1b[5;1H", 4},
    {"the cursor hidden", "", "\x1b[?25l", 6},
};

class ByteFloorTest : public ::testing::TestWithParam<Case> {};

TEST_P(ByteFloorTest, IsTheLeastThatShowsTheSameScreen) {
  const Case& c = GetParam();
  const Snapshot before = screenAfter(c.before);
  const Snapshot after = screenAfter(c.before + c.change);
  const ByteFloor floor = byteFloor(before, after, c.backColourErase);
  EXPECT_EQ(floor.bytes(), c.least) << "sequence: " << ::testing::PrintToString(floor.sequence);
  EXPECT_TRUE(sameScreen(screenAfter(c.before + floor.sequence), after))
      << "sequence: " << ::testing::PrintToString(floor.sequence);
}

INSTANTIATE_TEST_SUITE_P(Cases, ByteFloorTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           std::string name;
                           for (const char* c = param.param.name; *c; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace ppiterm::bench
