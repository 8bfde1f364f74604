#include "simulator/simulated_board.h"

namespace ppiterm {
namespace {

constexpr std::uint8_t kFloatingBus = 0xFF;
constexpr int kControlRegister = 3;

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

}  // namespace

SimulatedBoard::SimulatedBoard(std::uint8_t statusLines, std::uint16_t base)
    : base_(base), statusLines_(statusLines) {}

std::uint8_t SimulatedBoard::inByte(std::uint16_t address) {
  switch (address - base_) {
    case 0:
      return dataRegister_;
    case static_cast<int>(PortRegister::kStatus):
      return readStatus(statusLines_, timedOut_);
    case static_cast<int>(PortRegister::kControl):
      return control_;
    case static_cast<int>(PortRegister::kEppAddress):
      // The board cannot give its address byte back.
      timeOut();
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
      writeAddress(value);
      break;
    case static_cast<int>(PortRegister::kEppData):
      writeData(value);
      break;
    default:
      break;
  }
}

std::uint8_t SimulatedBoard::pins(PpiPort port) const {
  return cable_.levels(port, ic01().drive(port), ic02().drive(port));
}

void SimulatedBoard::timeOut() {
  timedOut_ = true;
}

void SimulatedBoard::writeAddress(std::uint8_t value) {
  if (inReset()) {
    timeOut();
    return;
  }
  decoder_.latch(value);
}

std::uint8_t SimulatedBoard::readData() {
  const std::optional<ChipRegister> selected =
      inReset() ? std::nullopt : decoder_.select(Access::kRead);
  if (!selected) {
    timeOut();
    return kFloatingBus;
  }
  return chip(selected->chip).read(selected->reg, pins(static_cast<PpiPort>(selected->reg)));
}

void SimulatedBoard::writeData(std::uint8_t value) {
  const std::optional<ChipRegister> selected =
      inReset() ? std::nullopt : decoder_.select(Access::kWrite);
  if (!selected) {
    timeOut();
    return;
  }
  chip(selected->chip).write(selected->reg, value);
}

void SimulatedBoard::writeControl(std::uint8_t value) {
  control_ = value;
  resetLine_.follow(value);
  if (inReset()) {
    for (Ppi8255& each : chips_) each.reset();
  }
}

SimulatedBoard::State SimulatedBoard::state() const {
  return {statusLines_, dataRegister_,     control_,          decoder_.latched(),
          timedOut_,    chipState(ic01()), chipState(ic02()), cable_.faults()};
}

bool SimulatedBoard::restore(const State& state) {
  if (!Ppi8255::isModeSet(state.ic01.controlWord) || !Ppi8255::isModeSet(state.ic02.controlWord)) {
    return false;
  }
  const BoardResetLine resetLine(state.control);
  if (resetLine.held() && (state.ic01 != ChipState{} || state.ic02 != ChipState{})) return false;
  if (!cableFaultConflict(state.faults).empty()) return false;
  statusLines_ = state.statusLines;
  dataRegister_ = state.dataRegister;
  control_ = state.control;
  resetLine_ = resetLine;
  decoder_.latch(state.addressLatch);
  timedOut_ = state.timedOut;
  restoreChip(chip(BoardChip::kIc01), state.ic01);
  restoreChip(chip(BoardChip::kIc02), state.ic02);
  cable_.setFaults(state.faults);
  return true;
}

}  // namespace ppiterm
