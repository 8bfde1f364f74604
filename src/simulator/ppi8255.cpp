#include "simulator/ppi8255.h"

namespace ppiterm {
namespace {

// Direction bits of the mode-set word (1 = input) and the port bits each one
// governs.
struct DirectionBit {
  std::uint8_t controlBit;
  PpiPort port;
  std::uint8_t portBits;
};

constexpr DirectionBit kDirectionBits[] = {
    {0x10, PpiPort::kA, 0xFF},
    {0x08, PpiPort::kC, 0xF0},
    {0x02, PpiPort::kB, 0xFF},
    {0x01, PpiPort::kC, 0x0F},
};

}  // namespace

void Ppi8255::reset() {
  controlWord_ = kResetControlWord;
  latches_ = {};
}

void Ppi8255::write(int reg, std::uint8_t value) {
  reg &= 3;
  if (reg < 3) {
    latches_[static_cast<std::size_t>(reg)] = value;
    return;
  }
  if (isModeSet(value)) {
    controlWord_ = value;
    latches_ = {};
    return;
  }
  // Bit set/reset of port C: bits 3-1 the bit, bit 0 its new value.
  auto bit = static_cast<std::uint8_t>(1u << ((value >> 1) & 7));
  std::uint8_t& c = latches_[index(PpiPort::kC)];
  c = static_cast<std::uint8_t>((value & 1) ? (c | bit) : (c & ~bit));
}

std::uint8_t Ppi8255::read(int reg, std::uint8_t pins) const {
  reg &= 3;
  if (reg == 3) return 0xFF;
  auto port = static_cast<PpiPort>(reg);
  std::uint8_t outputs = outputMask(port);
  return static_cast<std::uint8_t>((latch(port) & outputs) | (pins & ~outputs));
}

std::uint8_t Ppi8255::outputMask(PpiPort port) const {
  std::uint8_t mask = 0;
  for (const DirectionBit& entry : kDirectionBits) {
    if (entry.port == port && !(controlWord_ & entry.controlBit)) mask |= entry.portBits;
  }
  return mask;
}

}  // namespace ppiterm
