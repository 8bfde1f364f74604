#include "simulator/simulated_board.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

namespace ppiterm {
namespace {

// One case: bus operations as tokens, each a letter and a hex byte:
// Cxx control write, Axx address write, Wxx data write, Rxx data read that
// must give xx, Sxx status read that must give xx. Then what the board holds.
constexpr std::array<int, 3> kUnchecked{-1, -1, -1};

struct BoardCase {
  const char* name;
  const char* steps;
  std::array<int, 3> pins = kUnchecked;  // ports A, B, C on the cable; -1 = not checked
  int ic01Control = -1;
  int ic02Control = -1;
  std::uint8_t statusLines = SimulatedBoard::kDefaultStatus;
};

void PrintTo(const BoardCase& c, std::ostream* out) {
  *out << c.name;
}

class SimulatedBoardSequence : public testing::TestWithParam<BoardCase> {};

TEST_P(SimulatedBoardSequence, HoldsAndReturnsWhatTheHardwareWould) {
  const BoardCase& c = GetParam();
  SimulatedBoard board(c.statusLines);
  std::istringstream steps(c.steps);
  std::string token;
  int index = 0;
  while (steps >> token) {
    ++index;
    int value = std::stoi(token.substr(1), nullptr, 16);
    SCOPED_TRACE("step " + std::to_string(index) + ": " + token);
    switch (token[0]) {
      case 'C':
        board.outByte(0x37A, static_cast<std::uint8_t>(value));
        break;
      case 'A':
        board.outByte(0x37B, static_cast<std::uint8_t>(value));
        break;
      case 'W':
        board.outByte(0x37C, static_cast<std::uint8_t>(value));
        break;
      case 'R':
        EXPECT_EQ(board.inByte(0x37C), value);
        break;
      case 'S':
        EXPECT_EQ(board.inByte(0x379), value);
        break;
      default:
        FAIL() << "bad token";
    }
  }
  const PpiPort ports[] = {PpiPort::kA, PpiPort::kB, PpiPort::kC};
  for (std::size_t i = 0; i < 3; ++i) {
    if (c.pins[i] >= 0) {
      EXPECT_EQ(board.pins(ports[i]), c.pins[i]) << "port "
                                                 << "ABC"[i];
    }
  }
  if (c.ic01Control >= 0) {
    EXPECT_EQ(board.ic01().controlWord(), c.ic01Control);
  }
  if (c.ic02Control >= 0) {
    EXPECT_EQ(board.ic02().controlWord(), c.ic02Control);
  }
}

INSTANTIATE_TEST_SUITE_P(
    SimulatedBoard, SimulatedBoardSequence,
    testing::Values(
        // Power-on: inputs everywhere, nothing driven, the pull-ups win.
        BoardCase{
            "PowerOnUndrivenPinsReadHigh", "AE4 RFF AD6 RFF S78", {0xFF, 0xFF, 0xFF}, 0x9B, 0x9B},
        // The initialisation as the program sends it, then data through the cable.
        BoardCase{"InitialisationThenLoopback",
                  "C00 C04 AEB W8B ADB W99 AE8 WA5 AD4 RA5 AD9 W3C AE5 R3C S78",
                  {0xA5, 0x3C, 0xFF},
                  0x8B,
                  0x99},
        BoardCase{"ModeSetClearsTheLatches",
                  "AEB W80 AE8 W5A AE9 W66 AEB W80 AE4 R00 AE5 R00",
                  {0x00, 0x00, 0x00},
                  0x80},
        BoardCase{"ModeSetToInputReleasesTheLines",
                  "AEB W80 AE8 W5A AEB W90 AD4 RFF AE4 RFF",
                  {0xFF, 0x00, 0x00}},
        BoardCase{"OutputPortReadsItsLatchNotTheLines",
                  "AEB W80 ADB W80 AE8 WF0 AD8 W3C AE4 RF0 AD4 R3C",
                  {0x30, 0x00, 0x00}},
        // Bit set/reset: bits 3-1 select the bit of port C, bit 0 its value.
        BoardCase{"BitSetAndReset",
                  "AEB W80 AEB W0F AEB W01 AEB W07 AEB W0E AE6 R09 AD6 R09",
                  {-1, -1, 0x09},
                  0x80},
        // IC01: C upper output, C lower input with its latch bit 0 set; IC02 drives all of C low.
        BoardCase{"BitSetOnAnInputHalfNeitherDrivesNorReadsBack",
                  "AEB W81 ADB W80 AEB W01 AEB W0F AE6 R80 AD6 R00",
                  {-1, -1, 0x00},
                  0x81},
        BoardCase{"InputHalfReadsThePullUps", "AEB W81 AEB W0F AE6 R8F AD6 R8F", {-1, -1, 0x8F}},
        // Port C halves: IC01 drives the upper half, IC02 the lower one.
        BoardCase{"PortCHalvesHaveTheirOwnDirections",
                  "AEB W81 ADB W88 AEA WA5 ADA W3C AE6 RAC AD6 RAC",
                  {-1, -1, 0xAC},
                  0x81,
                  0x88},
        BoardCase{
            "BothSidesDrivingReadTheAnd", "AEB W80 ADB W80 AEA WF0 ADA W3C", {0x00, 0x00, 0x30}},
        // Address bytes that select nothing: the cycle times out.
        BoardCase{"NoChipRegisterSelected", "A00 RFF S79 S78"},
        BoardCase{"OtherHighNibble", "AF4 RFF S79 AC8 W00 S79"},
        BoardCase{"BothReadAndWriteBits", "AEC RFF S79 AEC W12 S79"},
        BoardCase{"NeitherReadNorWriteBit", "AE0 RFF S79 AE3 W80 S79", kUnchecked, 0x9B},
        BoardCase{"ReadOfTheControlRegister", "AE7 RFF S79 S78"},
        BoardCase{"WriteCycleOnAReadAddressIsLost",
                  "AEB W80 AE4 W5A S79 AE4 R00 S78",
                  {0x00, 0x00, 0x00}},
        BoardCase{"ReadCycleOnAWriteAddress", "AEB W80 AE8 W5A AE8 RFF S79 AE4 R5A S78"},
        BoardCase{"TimeOutBitOverridesTheGivenBitZero", "S7E A00 RFF S7F S7E", kUnchecked, -1, -1,
                  0x7F},
        BoardCase{"OtherStatusLines", "S40 AE4 RFF S40", kUnchecked, -1, -1, 0x40},
        // Reset: control bit 2 low holds both chips in reset and the board answers nothing.
        BoardCase{"ResetRestoresPowerOnState",
                  "AEB W80 ADB W80 AE8 W12 AD9 W34 C00 C04 AE4 RFF AD5 RFF",
                  {0xFF, 0xFF, 0xFF},
                  0x9B,
                  0x9B},
        BoardCase{"ResetHoldIgnoresCycles",
                  "AE8 C00 AEB W80 S79 AE4 RFF S79 C04 W33 AD4 RFF",
                  {0xFF, 0xFF, 0xFF},
                  0x9B,
                  0x9B},
        BoardCase{"OtherControlBitsDoNotReset",
                  "AEB W80 AE8 W5A C0C C2C AE4 R5A",
                  {0x5A, 0x00, 0x00},
                  0x80}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(SimulatedBoard, StartsWithChipsRunningAndTheControlRegisterAsTheDriverLeavesIt) {
  SimulatedBoard board;
  EXPECT_EQ(board.controlRegister(), 0x0C);
  EXPECT_FALSE(board.inReset());
  EXPECT_FALSE(board.timedOut());
  EXPECT_EQ(board.ic01().controlWord(), 0x9B);
  EXPECT_EQ(board.ic02().latch(PpiPort::kC), 0x00);
}

TEST(SimulatedBoard, TheDataRegisterAndUndecodedAddressesStayApartFromTheBoard) {
  SimulatedBoard board;
  board.outByte(0x378, 0x42);
  board.outByte(0x37D, 0x80);
  EXPECT_EQ(board.inByte(0x378), 0x42);
  EXPECT_EQ(board.inByte(0x37D), 0xFF);
  EXPECT_EQ(board.inByte(0x278), 0xFF);
  EXPECT_EQ(board.ic01().controlWord(), 0x9B);
  EXPECT_EQ(board.addressLatch(), 0x00);
}

}  // namespace
}  // namespace ppiterm
