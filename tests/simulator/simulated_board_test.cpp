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
  bool unplugged = false;  // the port with nothing attached
};

void PrintTo(const BoardCase& c, std::ostream* out) {
  *out << c.name;
}

class SimulatedBoardSequence : public testing::TestWithParam<BoardCase> {};

TEST_P(SimulatedBoardSequence, HoldsAndReturnsWhatTheHardwareWould) {
  const BoardCase& c = GetParam();
  SimulatedBoard board =
      c.unplugged ? SimulatedBoard::unplugged(c.statusLines) : SimulatedBoard(c.statusLines);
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
    EXPECT_EQ(board.state().ic01.controlWord, c.ic01Control);
  }
  if (c.ic02Control >= 0) {
    EXPECT_EQ(board.state().ic02.controlWord, c.ic02Control);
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
        // Nothing attached: every EPP cycle times out, whatever came before.
        BoardCase{"UnpluggedAnswersNoCycle",
                  "AEB S79 W80 S79 AE8 W5A S79 AE4 RFF S79 S78 C00 C04 S78", kUnchecked, -1, -1,
                  0x78, true},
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
  EXPECT_EQ(board.state(), SimulatedBoard::State{});
  EXPECT_EQ(board.state().control, 0x0C);
  EXPECT_FALSE(board.inReset());
  EXPECT_EQ(board.state().ic01.controlWord, 0x9B);
  EXPECT_EQ(board.state().ic02.latches[2], 0x00);
}

// INIT is control bit 2 and not inverted at its pin: a 0 there holds the
// board in reset, whatever the other bits are.
TEST(SimulatedBoard, TheResetLineFollowsControlBitTwoOnly) {
  struct Case {
    std::uint8_t control;
    bool held;
  };
  for (Case c : {Case{0x00, true}, Case{0x04, false}, Case{0x0C, false}, Case{0xFB, true},
                 Case{0x2B, true}, Case{0xFF, false}}) {
    SimulatedBoard board;
    board.outByte(0x37A, c.control);
    EXPECT_EQ(board.inReset(), c.held) << "control " << int(c.control);
  }
}

struct DecoderCase {
  std::uint8_t addressByte;
  Access access;
  std::optional<ChipRegister> selected;
};

void PrintTo(const DecoderCase& c, std::ostream* out) {
  *out << "address byte " << std::hex << int(c.addressByte)
       << (c.access == Access::kRead ? " read" : " write");
}

class BoardAddressDecoderCases : public testing::TestWithParam<DecoderCase> {};

TEST_P(BoardAddressDecoderCases, SelectsOneChipRegisterOrNone) {
  EXPECT_EQ(decodeAddress(GetParam().addressByte, GetParam().access), GetParam().selected);
}

constexpr auto kRead = Access::kRead;
constexpr auto kWrite = Access::kWrite;
constexpr auto kIc01 = BoardChip::kIc01;
constexpr auto kIc02 = BoardChip::kIc02;

INSTANTIATE_TEST_SUITE_P(
    Board, BoardAddressDecoderCases,
    testing::Values(
        // High nibble E is IC01, D is IC02; bits 1-0 the register.
        DecoderCase{0xE4, kRead, ChipRegister{kIc01, 0}},
        DecoderCase{0xE6, kRead, ChipRegister{kIc01, 2}},
        DecoderCase{0xD5, kRead, ChipRegister{kIc02, 1}},
        DecoderCase{0xE8, kWrite, ChipRegister{kIc01, 0}},
        DecoderCase{0xEB, kWrite, ChipRegister{kIc01, 3}},
        DecoderCase{0xDB, kWrite, ChipRegister{kIc02, 3}},
        // The direction bit must match the cycle.
        DecoderCase{0xE4, kWrite, std::nullopt}, DecoderCase{0xE8, kRead, std::nullopt},
        // Both or neither of the direction bits.
        DecoderCase{0xEC, kRead, std::nullopt}, DecoderCase{0xEC, kWrite, std::nullopt},
        DecoderCase{0xE0, kRead, std::nullopt}, DecoderCase{0xE3, kWrite, std::nullopt},
        // The 8255 has no read of its control register.
        DecoderCase{0xE7, kRead, std::nullopt}, DecoderCase{0xD7, kRead, std::nullopt},
        // Other high nibbles, and both chips' nibbles OR-ed together (0xF).
        DecoderCase{0xF4, kRead, std::nullopt}, DecoderCase{0xC8, kWrite, std::nullopt},
        DecoderCase{0x04, kRead, std::nullopt}));

TEST(BoardAddressDecoder, StartsWithAByteThatSelectsNothing) {
  const std::uint8_t latched = SimulatedBoard().state().addressLatch;
  EXPECT_EQ(latched, 0x00);
  EXPECT_EQ(decodeAddress(latched, Access::kRead), std::nullopt);
  EXPECT_EQ(decodeAddress(latched, Access::kWrite), std::nullopt);
}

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
  for (const CableCase& c : cases) {
    for (PpiPort port : {PpiPort::kA, PpiPort::kB, PpiPort::kC}) {
      EXPECT_EQ(cableLevels(port, c.ic01, c.ic02, {}), c.levels)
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
    const std::vector<CableFault> faults{*parseCableFault(c.faultText).fault};
    EXPECT_EQ(cableLevels(PpiPort::kB, c.ic01, c.ic02, faults), c.levels) << c.faultText;
    EXPECT_EQ(cableLevels(PpiPort::kA, c.ic01, c.ic02, faults),
              cableLevels(PpiPort::kA, c.ic01, c.ic02, {}))
        << c.faultText;
    EXPECT_EQ(cableLevels(PpiPort::kC, c.ic01, c.ic02, faults),
              cableLevels(PpiPort::kC, c.ic01, c.ic02, {}))
        << c.faultText;
  }
}

}  // namespace
}  // namespace ppiterm
