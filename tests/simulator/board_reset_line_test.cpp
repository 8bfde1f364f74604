#include "simulator/board_reset_line.h"

#include <gtest/gtest.h>

namespace ppiterm {
namespace {

// INIT is control bit 2 and not inverted at its pin: a 0 there holds the
// board in reset, whatever the other bits are.
TEST(BoardResetLine, FollowsControlBitTwoOnly) {
  struct Case {
    std::uint8_t control;
    bool held;
  };
  for (Case c : {Case{0x00, true}, Case{0x04, false}, Case{0x0C, false}, Case{0xFB, true},
                 Case{0x2B, true}, Case{0xFF, false}}) {
    BoardResetLine line(0x0C);
    line.follow(c.control);
    EXPECT_EQ(line.held(), c.held) << "control " << int(c.control);
  }
}

}  // namespace
}  // namespace ppiterm
