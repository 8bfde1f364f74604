#pragma once

#include <cstdint>

#include "bus/port_io.h"

namespace ppiterm {

// Single-register access to the printer port worked in EPP fashion:
// +1 status (read), +2 control (write), +3 EPP address (write),
// +4 EPP data (read and write). The data register at +0 is never touched.
// Only the low byte of an argument goes to the port.
class EppBus {
 public:
  EppBus(PortIo& io, std::uint16_t base) : io_(io), base_(base) {}

  void writeControl(int value) { io_.outByte(address(2), lowByte(value)); }
  int readStatus() { return io_.inByte(address(1)); }
  void writeAddress(int addressByte) { io_.outByte(address(3), lowByte(addressByte)); }
  void writeData(int value) { io_.outByte(address(4), lowByte(value)); }
  int readData() { return io_.inByte(address(4)); }

  std::uint16_t base() const { return base_; }

 private:
  std::uint16_t address(int offset) const { return static_cast<std::uint16_t>(base_ + offset); }
  static std::uint8_t lowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

  PortIo& io_;
  std::uint16_t base_;
};

}  // namespace ppiterm
