/*
 * Answers port reads and writes the way the board behind them would, with two chips joined by the
 * cable. An EPP address write fills the address latch; a later EPP data cycle goes through
 * selected(), which finds the chip register from that latch, and a read also gets the pin levels
 * that both chips and the faults produce. A cycle that nothing answers sets the time-out flag,
 * which stays set until a status read reports and clears it or restore() replaces it. state() and
 * restore() copy all of this out and back in.
 */
#include "simulator/simulated_board.h"

namespace ppiterm {
namespace {

constexpr std::uint8_t kFloatingBus = 0xFF;
constexpr int kControlRegister = 3;
constexpr std::uint8_t kChipIc01 = 0xE;
constexpr std::uint8_t kChipIc02 = 0xD;
constexpr std::uint8_t kReadBit = 0x04;
constexpr std::uint8_t kWriteBit = 0x08;

std::uint8_t bitMask(int bit) {
  return static_cast<std::uint8_t>(1u << bit);
}

// The lines no chip pulls down stay high.
std::uint8_t pulledUp(const PinDrive& drive) {
  return static_cast<std::uint8_t>(~drive.mask | drive.value);
}

std::uint8_t withBit(std::uint8_t levels, int bit, bool high) {
  return static_cast<std::uint8_t>(high ? levels | bitMask(bit) : levels & ~bitMask(bit));
}

SimulatedBoard::ChipState chipState(const Ppi8255& chip) {
  return {chip.controlWord(),
          {chip.latch(PpiPort::kA), chip.latch(PpiPort::kB), chip.latch(PpiPort::kC)}};
}

// Through the chip's own registers: the mode set clears the latches, then
// each latch is written.
void restoreChip(Ppi8255& chip, const SimulatedBoard::ChipState& state) {
  chip.reset();
  // The control word must have bit 7 set, or the chip would take it for a bit set/reset of port C
  // and keep the directions of the reset. restore() checks this before it calls here.
  chip.write(kControlRegister, state.controlWord);
  for (int reg = 0; reg < 3; ++reg) chip.write(reg, state.latches[static_cast<std::size_t>(reg)]);
}

}  // namespace

std::optional<ChipRegister> decodeAddress(std::uint8_t latched, Access access) {
  const bool read = latched & kReadBit;
  const bool write = latched & kWriteBit;
  // Latch 0xDB has bit 3 without bit 2, so a write reaches register 3 of IC02, its control
  // register, and a read reaches nothing. Both bits set or both clear select nothing in either
  // direction.
  if (read == write || read != (access == Access::kRead)) return std::nullopt;
  const int reg = latched & 3;
  if (read && reg == kControlRegister) return std::nullopt;
  switch (latched >> 4) {
    case kChipIc01:
      return ChipRegister{BoardChip::kIc01, reg};
    case kChipIc02:
      return ChipRegister{BoardChip::kIc02, reg};
    default:
      return std::nullopt;
  }
}

// Example: IC01 drives all of the port with 0x08 and IC02 none of it, so the sound levels are
// 0x08. A bridge of bits 3 and 5 finds bit 5 low and pulls bit 3 down too, which gives 0x00.
std::uint8_t cableLevels(PpiPort port, const PinDrive& ic01, const PinDrive& ic02,
                         const std::vector<CableFault>& faults) {
  const auto sound = static_cast<std::uint8_t>(pulledUp(ic01) & pulledUp(ic02));
  std::uint8_t result = sound;
  for (const CableFault& fault : faults) {
    if (fault.port != port) continue;
    switch (fault.kind) {
      case CableFault::Kind::kStuckAt0:
        result = withBit(result, fault.bit, false);
        break;
      case CableFault::Kind::kStuckAt1:
      case CableFault::Kind::kOpen:
        result = withBit(result, fault.bit, true);
        break;
      case CableFault::Kind::kBridge: {
        const bool both = (sound & bitMask(fault.bit)) && (sound & bitMask(fault.otherBit));
        result = withBit(withBit(result, fault.bit, both), fault.otherBit, both);
        break;
      }
    }
  }
  return result;
}

std::uint8_t SimulatedBoard::inByte(std::uint16_t address) {
  switch (address - base_) {
    case 0:
      return dataRegister_;
    case static_cast<int>(PortRegister::kStatus): {
      // The lines' levels with bit 0 replaced by the time-out flag, which
      // the read clears.
      const auto status = static_cast<std::uint8_t>((statusLines_ & ~kEppTimeoutBit) |
                                                    (timedOut_ ? kEppTimeoutBit : 0));
      // Reading has a side effect: a second status read in a row no longer shows the time-out.
      timedOut_ = false;
      return status;
    }
    case static_cast<int>(PortRegister::kControl):
      return control_;
    case static_cast<int>(PortRegister::kEppAddress):
      // An address read times out whether or not the board is attached, and leaves the latch as it
      // is.
      timedOut_ = true;
      return kFloatingBus;
    case static_cast<int>(PortRegister::kEppData): {
      const std::optional<ChipRegister> reg = selected(Access::kRead);
      if (!reg) return kFloatingBus;
      // The pins are worked out afresh from what both chips drive now, so a write to one chip
      // shows in the next read of the other.
      return chip(reg->chip).read(reg->reg, pins(static_cast<PpiPort>(reg->reg)));
    }
    default:
      return kFloatingBus;
  }
}

void SimulatedBoard::outByte(std::uint16_t address, std::uint8_t value) {
  switch (address - base_) {
    case 0:
      dataRegister_ = value;
      break;
    case static_cast<int>(PortRegister::kControl):
      control_ = value;
      // The chips are reset, but the address latch keeps its byte and serves again once the reset
      // ends.
      if (inReset()) {
        for (Ppi8255& each : chips_) each.reset();
      }
      break;
    case static_cast<int>(PortRegister::kEppAddress):
      // A refused address write leaves the old latch in place, so later data cycles still go to
      // the register chosen before.
      if (!attached_ || inReset()) {
        timedOut_ = true;
      } else {
        addressLatch_ = value;
      }
      break;
    case static_cast<int>(PortRegister::kEppData):
      if (const std::optional<ChipRegister> reg = selected(Access::kWrite)) {
        chip(reg->chip).write(reg->reg, value);
      }
      break;
    default:
      break;
  }
}

std::optional<ChipRegister> SimulatedBoard::selected(Access access) {
  const std::optional<ChipRegister> reg =
      attached_ && !inReset() ? decodeAddress(addressLatch_, access) : std::nullopt;
  // Only sets the flag: a cycle that succeeds afterwards does not take back an earlier time-out.
  if (!reg) timedOut_ = true;
  return reg;
}

std::uint8_t SimulatedBoard::pins(PpiPort port) const {
  return cableLevels(port, chips_[0].drive(port), chips_[1].drive(port), faults_);
}

SimulatedBoard::State SimulatedBoard::state() const {
  return {statusLines_,         dataRegister_,        control_, addressLatch_, timedOut_,
          chipState(chips_[0]), chipState(chips_[1]), faults_};
}

bool SimulatedBoard::restore(const State& state) {
  // Every check comes before the first assignment, so a refused state leaves the board unchanged.
  if (!Ppi8255::isModeSet(state.ic01.controlWord) || !Ppi8255::isModeSet(state.ic02.controlWord)) {
    return false;
  }
  // outByte() resets the chips when the reset begins and selected() lets no write through while it
  // lasts, so chips under reset are accepted only in their default state.
  if (heldInReset(state.control) && (state.ic01 != ChipState{} || state.ic02 != ChipState{})) {
    return false;
  }
  // With two faults on one line, the level would depend on their order: of 4.3=0 and 4.3=1, the
  // later would win.
  if (!cableFaultConflict(state.faults).empty()) return false;
  statusLines_ = state.statusLines;
  dataRegister_ = state.dataRegister;
  control_ = state.control;
  addressLatch_ = state.addressLatch;
  timedOut_ = state.timedOut;
  restoreChip(chips_[0], state.ic01);
  restoreChip(chips_[1], state.ic02);
  faults_ = state.faults;
  return true;
}

}  // namespace ppiterm
