/*
 * Turns the latched address byte and a data cycle's direction into a chip and register, or into
 * nothing.
 */
#include "simulator/board_address_decoder.h"

namespace ppiterm {
namespace {

constexpr std::uint8_t kChipIc01 = 0xE;
constexpr std::uint8_t kChipIc02 = 0xD;
constexpr int kControlRegister = 3;

}  // namespace

std::optional<ChipRegister> BoardAddressDecoder::select(Access access) const {
  const bool read = latched_ & kReadBit;
  const bool write = latched_ & kWriteBit;
  // Latch 0xE5 has only bit 2 of the two: a read reaches register 1 of IC01, a write nothing.
  if (read == write || read != (access == Access::kRead)) return std::nullopt;
  const int reg = latched_ & 3;
  if (read && reg == kControlRegister) return std::nullopt;
  switch (latched_ >> 4) {
    case kChipIc01:
      return ChipRegister{BoardChip::kIc01, reg};
    case kChipIc02:
      return ChipRegister{BoardChip::kIc02, reg};
    default:
      return std::nullopt;
  }
}

}  // namespace ppiterm
