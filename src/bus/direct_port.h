#pragma once

#include <cstdint>

#include "bus/direct_io_system.h"
#include "bus/port_io.h"
#include "bus/port_registers.h"

namespace ppiterm {

// The printer port through the x86 IN and OUT instructions (x86 Linux only).
//
// open() asks the kernel for exactly the four registers at base+1 to base+4
// (ioperm, which needs root or CAP_SYS_RAWIO). The permission outlives the
// change of user, so the program gives up root right after it (see
// process/privilege_drop.h), before the terminal or any file is opened.
//
// An address other than status (read), control (write), EPP address (write)
// or EPP data is a programming error (std::logic_error): the process has no
// permission for it, and the access would kill it.
class DirectPort : public PortIo {
 public:
  // Throws BusOpenError without the privilege and on a machine without port
  // I/O.
  static DirectPort open(std::uint16_t base = kPrinterPortBase,
                         DirectIoSystem& system = libcDirectIoSystem());

  std::uint8_t inByte(std::uint16_t address) override;
  void outByte(std::uint16_t address, std::uint8_t value) override;

 private:
  DirectPort(DirectIoSystem& system, std::uint16_t base) : system_(system), base_(base) {}

  DirectIoSystem& system_;
  std::uint16_t base_;
};

}  // namespace ppiterm
