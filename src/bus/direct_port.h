#pragma once

#include <cstdint>

#include "bus/direct_io_system.h"
#include "bus/port_io.h"
#include "bus/port_registers.h"

namespace ppiterm {

// The printer port through the x86 IN and OUT instructions (x86 Linux only),
// or through any other DirectIoSystem such as the simulated board.
//
// open() asks the kernel for exactly the four registers at base+1 to base+4
// (ioperm, which needs root or CAP_SYS_RAWIO). The permission outlives the
// change of user, so the program gives up root right after it (see
// process/privilege_drop.h), before the terminal or any file is opened.
//
// After each EPP cycle the back end does what the kernel's parport driver
// does: it reads the status register, and where the time-out bit is set it
// clears it as the driver does (two more reads, a write of the bit as 1 and
// as 0, a read) and counts the cycle as not answered. Some chipsets refuse
// every later EPP cycle while the bit is set. These status accesses are the
// back end's own: a trace around it does not see them.
//
// There is no arbitration: the port cannot be shared with other programs,
// and claim() and release() do nothing.
class DirectPort : public PortIo {
 public:
  // Throws BusOpenError without the privilege and on a machine without port
  // I/O.
  static DirectPort open(std::uint16_t base = kPrinterPortBase,
                         DirectIoSystem& system = libcDirectIoSystem());

  PortRead readStatus() override;
  bool writeControl(std::uint8_t value) override;
  bool writeEppAddress(std::uint8_t value) override;
  bool writeEppData(std::uint8_t value) override;
  PortRead readEppData() override;

 private:
  DirectPort(DirectIoSystem& system, std::uint16_t base) : system_(system), base_(base) {}

  std::uint16_t address(PortRegister reg) const { return registerAddress(base_, reg); }
  // The driver's check after an EPP cycle: whether it was answered.
  bool cycleAnswered();
  void clearEppTimeout();

  DirectIoSystem& system_;
  std::uint16_t base_;
};

}  // namespace ppiterm
