#include "simulator/board_address_decoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace ppiterm {
namespace {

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
  BoardAddressDecoder decoder;
  decoder.latch(GetParam().addressByte);
  EXPECT_EQ(decoder.select(GetParam().access), GetParam().selected);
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
  BoardAddressDecoder decoder;
  EXPECT_EQ(decoder.latched(), 0x00);
  EXPECT_EQ(decoder.select(Access::kRead), std::nullopt);
  EXPECT_EQ(decoder.select(Access::kWrite), std::nullopt);
}

}  // namespace
}  // namespace ppiterm
