#pragma once

#include <cstdint>

namespace ppiterm {

// Hardware on the PC's I/O bus, as the x86 IN and OUT instructions reach it:
// one byte in from or out to one I/O address.
class IoSpace {
 public:
  virtual ~IoSpace() = default;
  virtual std::uint8_t inByte(std::uint16_t address) = 0;
  virtual void outByte(std::uint16_t address, std::uint8_t value) = 0;
};

}  // namespace ppiterm
