#include "bus/simulated_board.h"

namespace ppiterm {
namespace {

constexpr std::uint8_t kFloatingBus = 0xFF;

constexpr std::uint8_t kChipIc01 = 0xE;
constexpr std::uint8_t kChipIc02 = 0xD;
constexpr std::uint8_t kReadBit = 0x04;
constexpr std::uint8_t kWriteBit = 0x08;
constexpr int kControlRegister = 3;

constexpr std::uint8_t kModeSetFlag = 0x80;

SimulatedBoard::ChipState chipState(const Ppi8255& chip) {
  return {chip.controlWord(),
          {chip.latch(PpiPort::kA), chip.latch(PpiPort::kB), chip.latch(PpiPort::kC)}};
}

// Through the chip's own registers: the mode set clears the latches, then
// each latch is written.
void restoreChip(Ppi8255& chip, const SimulatedBoard::ChipState& state) {
  chip.reset();
  chip.write(kControlRegister, state.controlWord);
  for (int reg = 0; reg < 3; ++reg) chip.write(reg, state.latches[static_cast<std::size_t>(reg)]);
}

// A line that no chip pulls down reads high.
std::uint8_t level(const PinDrive& drive) {
  return static_cast<std::uint8_t>(drive.value | ~drive.mask);
}

}  // namespace

SimulatedBoard::SimulatedBoard(std::uint8_t statusLines, std::uint16_t base)
    : base_(base), statusLines_(statusLines) {}

std::uint8_t SimulatedBoard::inByte(std::uint16_t address) {
  switch (address - base_) {
    case 0:
      return dataRegister_;
    case static_cast<int>(PortRegister::kStatus): {
      auto status =
          static_cast<std::uint8_t>((statusLines_ & ~kTimeoutBit) | (timedOut_ ? kTimeoutBit : 0));
      timedOut_ = false;
      return status;
    }
    case static_cast<int>(PortRegister::kControl):
      return control_;
    case static_cast<int>(PortRegister::kEppAddress):
      // The board cannot give its address byte back.
      timedOut_ = true;
      ++unanswered_;
      return kFloatingBus;
    case static_cast<int>(PortRegister::kEppData):
      return readData();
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
      writeControl(value);
      break;
    case static_cast<int>(PortRegister::kEppAddress):
      if (inReset()) {
        timedOut_ = true;
        ++unanswered_;
      } else {
        addressLatch_ = value;
      }
      break;
    case static_cast<int>(PortRegister::kEppData):
      writeData(value);
      break;
    default:
      break;
  }
}

std::uint8_t SimulatedBoard::pins(PpiPort port) const {
  return static_cast<std::uint8_t>(level(ic01_.drive(port)) & level(ic02_.drive(port)));
}

SimulatedBoard::Selection SimulatedBoard::select(Access access) {
  Selection none{nullptr, 0};
  if (inReset()) return none;
  bool read = addressLatch_ & kReadBit;
  bool write = addressLatch_ & kWriteBit;
  if (read == write || read != (access == Access::kRead)) return none;
  int reg = addressLatch_ & 3;
  if (read && reg == kControlRegister) return none;
  switch (addressLatch_ >> 4) {
    case kChipIc01:
      return {&ic01_, reg};
    case kChipIc02:
      return {&ic02_, reg};
    default:
      return none;
  }
}

std::uint8_t SimulatedBoard::readData() {
  Selection selected = select(Access::kRead);
  if (!selected.chip) {
    timedOut_ = true;
    ++unanswered_;
    return kFloatingBus;
  }
  return selected.chip->read(selected.reg, pins(static_cast<PpiPort>(selected.reg)));
}

void SimulatedBoard::writeData(std::uint8_t value) {
  Selection selected = select(Access::kWrite);
  if (!selected.chip) {
    timedOut_ = true;
    ++unanswered_;
    return;
  }
  selected.chip->write(selected.reg, value);
}

SimulatedBoard::State SimulatedBoard::state() const {
  return {statusLines_, dataRegister_,    control_,        addressLatch_,
          timedOut_,    chipState(ic01_), chipState(ic02_)};
}

bool SimulatedBoard::restore(const State& state) {
  if (!(state.ic01.controlWord & kModeSetFlag) || !(state.ic02.controlWord & kModeSetFlag)) {
    return false;
  }
  if (!(state.control & kResetBit) && (state.ic01 != ChipState{} || state.ic02 != ChipState{}))
    return false;
  statusLines_ = state.statusLines;
  dataRegister_ = state.dataRegister;
  control_ = state.control;
  addressLatch_ = state.addressLatch;
  timedOut_ = state.timedOut;
  restoreChip(ic01_, state.ic01);
  restoreChip(ic02_, state.ic02);
  return true;
}

void SimulatedBoard::writeControl(std::uint8_t value) {
  control_ = value;
  if (inReset()) {
    ic01_.reset();
    ic02_.reset();
  }
}

}  // namespace ppiterm
