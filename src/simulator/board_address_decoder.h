#pragma once

#include <cstdint>
#include <optional>

#include "bus/port_registers.h"

namespace ppiterm {

enum class BoardChip { kIc01 = 0, kIc02 = 1 };

// The chip register a data cycle reaches.
struct ChipRegister {
  BoardChip chip;
  int reg;  // 0-2 ports A, B, C; 3 the control register
  bool operator==(const ChipRegister&) const = default;
};

// The board's address decoder. An address cycle latches the address byte;
// high nibble 0xE selects IC01 and 0xD IC02, bit 2 a read and bit 3 a write,
// bits 1-0 the register (3 = control). The latch starts at 0, which selects
// nothing, and keeps its byte across a board reset.
//
// A data cycle reaches a chip only if the latched byte selects one chip and
// exactly one of bits 2/3, that bit matches the direction of the cycle, and
// it is not a read of the control register (which the 8255 does not allow).
class BoardAddressDecoder {
 public:
  static constexpr std::uint8_t kReadBit = 0x04;
  static constexpr std::uint8_t kWriteBit = 0x08;

  void latch(std::uint8_t addressByte) { latched_ = addressByte; }
  std::uint8_t latched() const { return latched_; }

  // The register a data cycle of direction `access` reaches; none when no
  // chip answers it.
  std::optional<ChipRegister> select(Access access) const;

 private:
  std::uint8_t latched_ = 0;
};

}  // namespace ppiterm
