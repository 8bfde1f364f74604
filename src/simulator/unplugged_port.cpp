/*
 * Mimics a printer port whose EPP handshake no device completes: the data and control registers
 * return the last byte written, while an EPP access in either direction raises the time-out flag
 * that a status read reports.
 */
#include "simulator/unplugged_port.h"

namespace ppiterm {
namespace {

constexpr std::uint8_t kFloatingBus = 0xFF;

}  // namespace

std::uint8_t UnpluggedPort::inByte(std::uint16_t address) {
  // The difference is an int, so an address below the base goes negative and reaches the default.
  switch (address - base_) {
    case 0:
      return data_;
    case static_cast<int>(PortRegister::kStatus):
      return readStatus(statusLines_, timedOut_);
    case static_cast<int>(PortRegister::kControl):
      return control_;
    case static_cast<int>(PortRegister::kEppAddress):
    case static_cast<int>(PortRegister::kEppData):
      timedOut_ = true;
      return kFloatingBus;
    default:
      return kFloatingBus;
  }
}

void UnpluggedPort::outByte(std::uint16_t address, std::uint8_t value) {
  switch (address - base_) {
    case 0:
      data_ = value;
      break;
    case static_cast<int>(PortRegister::kControl):
      control_ = value;
      break;
    case static_cast<int>(PortRegister::kEppAddress):
    case static_cast<int>(PortRegister::kEppData):
      timedOut_ = true;
      break;
    default:
      break;
  }
}

}  // namespace ppiterm
