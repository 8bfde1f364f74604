#include "simulator/loopback_cable.h"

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

// A fault changes its own line (or the two bridged lines) of its own port
// pair, whoever drives them.
TEST(LoopbackCable, FaultsChangeTheirLinesOnly) {
  const struct {
    std::string_view faultText;
    PinDrive ic01;
    PinDrive ic02;
    std::uint8_t levels;  // of port B; the other ports stay sound
  } cases[] = {
      {"5.3=0", {0xFF, 0xFF}, {0x00, 0x00}, 0xF7},
      {"5.3=0", {0x00, 0x00}, {0x00, 0x00}, 0xF7},  // undriven: held at 0 all the same
      {"5.3=1", {0x00, 0xFF}, {0x00, 0x00}, 0x08},
      {"5.3=1", {0x00, 0x00}, {0x00, 0xFF}, 0x08},  // either end drives
      {"2.3=open", {0x00, 0xFF}, {0x00, 0x00}, 0x08},
      {"5.3=5.5", {0x08, 0xFF}, {0x00, 0x00}, 0x00},  // 3 high, 5 low: both low
      {"5.3=5.5", {0x28, 0xFF}, {0x00, 0x00}, 0x28},  // both high: both high
      {"5.3=5.5", {0xD7, 0xFF}, {0x00, 0x00}, 0xD7},  // both low: both low
      {"5.3=5.5", {0x20, 0xFF}, {0x00, 0x00}, 0x00},
      {"5.3=5.5", {0x00, 0xF7}, {0x00, 0x00}, 0x00},  // 3 undriven (pulled up), 5 low: both low
  };
  for (const auto& c : cases) {
    LoopbackCable cable;
    cable.setFaults({*parseCableFault(c.faultText).fault});
    EXPECT_EQ(cable.levels(PpiPort::kB, c.ic01, c.ic02), c.levels) << c.faultText;
    EXPECT_EQ(cable.levels(PpiPort::kA, c.ic01, c.ic02),
              LoopbackCable().levels(PpiPort::kA, c.ic01, c.ic02))
        << c.faultText;
    EXPECT_EQ(cable.levels(PpiPort::kC, c.ic01, c.ic02),
              LoopbackCable().levels(PpiPort::kC, c.ic01, c.ic02))
        << c.faultText;
  }
}

}  // namespace
}  // namespace ppiterm
