/*
 * Drives a single Ppi8255 through its register writes and checks what its pins and reads show.
 * Registers 0 to 2 are the latches of ports A to C, and register 3 takes control words, which
 * either set the mode or change one bit of port C. Tests that need latch contents write the mode
 * first, because a mode set clears the latches.
 */
#include "simulator/ppi8255.h"

#include <gtest/gtest.h>

#include <ostream>

namespace ppiterm {
namespace {

struct DirectionCase {
  std::uint8_t controlWord;
  std::uint8_t a, b, c;  // output masks
};

// Found by GoogleTest when it prints a parameter; the cast to int keeps the byte from being
// printed as a character.
void PrintTo(const DirectionCase& c, std::ostream* out) {
  *out << "control word " << int(c.controlWord);
}

class Ppi8255Directions : public testing::TestWithParam<DirectionCase> {};

TEST_P(Ppi8255Directions, ModeSetWordDecidesWhichBitsAreOutputs) {
  Ppi8255 chip;
  chip.write(3, GetParam().controlWord);
  EXPECT_EQ(chip.outputMask(PpiPort::kA), GetParam().a);
  EXPECT_EQ(chip.outputMask(PpiPort::kB), GetParam().b);
  EXPECT_EQ(chip.outputMask(PpiPort::kC), GetParam().c);
}

// A set direction bit means input: bit 4 for A, 3 for the upper half of C, 1 for B, 0 for the
// lower half of C. So 0x88 leaves only C's upper half as input, giving C the mask 0x0F.
INSTANTIATE_TEST_SUITE_P(
    Ppi8255, Ppi8255Directions,
    testing::Values(DirectionCase{0x9B, 0x00, 0x00, 0x00}, DirectionCase{0x80, 0xFF, 0xFF, 0xFF},
                    DirectionCase{0x92, 0x00, 0x00, 0xFF}, DirectionCase{0x99, 0x00, 0xFF, 0x00},
                    DirectionCase{0x8B, 0xFF, 0x00, 0x00}, DirectionCase{0x88, 0xFF, 0xFF, 0x0F},
                    DirectionCase{0x81, 0xFF, 0xFF, 0xF0}));

TEST(Ppi8255, BitSetResetKeepsTheModeAndOtherBits) {
  Ppi8255 chip;
  chip.write(3, 0x80);
  chip.write(2, 0x55);
  chip.write(3, 0x03);  // set bit 1
  chip.write(3, 0x08);  // clear bit 4
  // Bits 3-1 of the word pick the port bit and bit 0 is its new value: 0x55 becomes 0x57 with bit
  // 1 set, then 0x47 with bit 4 cleared.
  EXPECT_EQ(chip.latch(PpiPort::kC), 0x47);
  EXPECT_EQ(chip.controlWord(), 0x80);
}

TEST(Ppi8255, ResetMakesEveryPortAnInputWithItsLatchCleared) {
  Ppi8255 chip;
  chip.write(3, 0x80);
  chip.write(0, 0x12);
  chip.write(1, 0x34);
  chip.write(2, 0x56);
  chip.reset();
  EXPECT_EQ(chip.controlWord(), Ppi8255::kResetControlWord);
  for (PpiPort port : {PpiPort::kA, PpiPort::kB, PpiPort::kC}) {
    EXPECT_EQ(chip.outputMask(port), 0x00);
    EXPECT_EQ(chip.latch(port), 0x00);
  }
}

TEST(Ppi8255, AModeSetClearsEveryLatch) {
  Ppi8255 chip;
  chip.write(3, 0x80);
  chip.write(0, 0x12);
  chip.write(2, 0x56);
  // Even repeating the mode already in force clears the latches.
  chip.write(3, 0x80);
  EXPECT_EQ(chip.latch(PpiPort::kA), 0x00);
  EXPECT_EQ(chip.latch(PpiPort::kC), 0x00);
}

TEST(Ppi8255, OutputBitsReadTheLatchInputBitsThePinsAndTheControlRegisterFloats) {
  Ppi8255 chip;
  chip.write(3, 0x81);  // C upper output, C lower input
  chip.write(2, 0xA5);
  // The upper half comes from the latch (0xA0), the lower from the pins (0x0C).
  EXPECT_EQ(chip.read(2, 0x3C), 0xAC);
  EXPECT_EQ(chip.read(3, 0x00), 0xFF);
  EXPECT_EQ(chip.drive(PpiPort::kC).mask, 0xF0);
  // The value is the whole latch, input bits included; only the mask tells which bits are driven.
  EXPECT_EQ(chip.drive(PpiPort::kC).value, 0xA5);
}

TEST(Ppi8255, ModeSetFlagIsBitSeven) {
  EXPECT_TRUE(Ppi8255::isModeSet(0x80));
  EXPECT_TRUE(Ppi8255::isModeSet(0x9B));
  EXPECT_FALSE(Ppi8255::isModeSet(0x7F));
}

}  // namespace
}  // namespace ppiterm
