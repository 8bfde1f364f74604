#include "bus/loopback_cable.h"

#include <gtest/gtest.h>

namespace ppiterm {
namespace {

struct CableCase {
  PinDrive ic01;
  PinDrive ic02;
  std::uint8_t levels;
};

// Pull-ups on every line; a driven line carries its driver's level; a low
// output wins over a high one.
TEST(LoopbackCable, EachLineIsPulledUpDrivenOrTheAndOfBothDrivers) {
  const CableCase cases[] = {
      {{0x00, 0x00}, {0x00, 0x00}, 0xFF},  // nobody drives: pull-ups
      {{0x00, 0xFF}, {0x00, 0x00}, 0x00},  // IC01 drives all low
      {{0x00, 0x00}, {0x5A, 0xFF}, 0x5A},  // IC02 drives
      {{0x00, 0x0F}, {0x00, 0x00}, 0xF0},  // half driven, half pulled up
      {{0xF0, 0xFF}, {0x3C, 0xFF}, 0x30},  // both drive: the AND
      {{0x0F, 0x0F}, {0x50, 0xF0}, 0x5F},  // each drives its own half
      {{0x12, 0x00}, {0x00, 0x00}, 0xFF},  // a latch bit that is not an output drives nothing
  };
  LoopbackCable cable;
  for (const CableCase& c : cases) {
    for (PpiPort port : {PpiPort::kA, PpiPort::kB, PpiPort::kC}) {
      EXPECT_EQ(cable.levels(port, c.ic01, c.ic02), c.levels)
          << "IC01 " << int(c.ic01.value) << "/" << int(c.ic01.mask) << ", IC02 "
          << int(c.ic02.value) << "/" << int(c.ic02.mask);
    }
  }
}

}  // namespace
}  // namespace ppiterm
