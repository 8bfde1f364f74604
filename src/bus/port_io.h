#pragma once

#include <cstdint>

namespace ppiterm {

// A back end of the bus: moves one byte to or from one I/O address, nothing
// more. Every access happens at once and in program order.
class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual std::uint8_t inByte(std::uint16_t address) = 0;
  virtual void outByte(std::uint16_t address, std::uint8_t value) = 0;
};

}  // namespace ppiterm
