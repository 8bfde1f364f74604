#pragma once

#include <cstdint>

#include "bus/direct_io_system.h"
#include "bus/port_io.h"
#include "bus/port_registers.h"

namespace ppiterm {

// The printer port through the x86 IN and OUT instructions (x86 Linux only).
//
// open() asks the kernel for exactly the four registers at base+1 to base+4
// (ioperm, which needs root or CAP_SYS_RAWIO) and then gives up every
// privilege for good, so that nothing after it runs as root: the permission
// for the ports outlives the change of user. It must therefore be the first
// thing the program does, before the terminal or any file is opened.
//
// Giving up root: the target is the real user and group; if the real user is
// root (started through sudo), SUDO_UID and SUDO_GID name it. As root the
// supplementary groups become the target group alone. Then setgid, setuid,
// and the capability sets are emptied (for a binary given CAP_SYS_RAWIO by a
// file capability). The drop is checked: real, effective and saved ids must
// all be the target's and a setuid(0) must fail. If no ordinary user is known
// or any step fails, open() throws rather than leave the program as root.
//
// An address other than status (read), control (write), EPP address (write)
// or EPP data is a programming error (std::logic_error): the process has no
// permission for it, and the access would kill it.
class DirectPort : public PortIo {
 public:
  // Throws BusOpenError without the privilege, on a machine without port I/O
  // and when root cannot be given up.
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
