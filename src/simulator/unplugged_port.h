#pragma once

#include <cstdint>

#include "bus/io_space.h"
#include "bus/port_registers.h"

namespace ppiterm {

// A printer port at `base` with nothing attached: the port's own registers
// (data latch, status, control) and EPP cycles that no one answers, so each
// of them times out as on a PC whose board is unplugged or unpowered. A
// timed-out cycle sets status bit 0, which the next read of the status
// register shows and clears; an EPP read yields 0xFF (the lines float high).
class UnpluggedPort : public IoSpace {
 public:
  explicit UnpluggedPort(std::uint8_t statusLines, std::uint16_t base = kPrinterPortBase)
      : base_(base), statusLines_(statusLines) {}

  std::uint8_t inByte(std::uint16_t address) override;
  void outByte(std::uint16_t address, std::uint8_t value) override;

  std::uint8_t controlRegister() const { return control_; }

 private:
  std::uint16_t base_;
  std::uint8_t statusLines_;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0x0C;  // as the ppdev driver's first claim leaves it
  bool timedOut_ = false;
};

}  // namespace ppiterm
