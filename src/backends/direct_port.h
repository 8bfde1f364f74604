#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "bus/port_io.h"

namespace ppiterm {

// The system calls of direct port I/O, with the conventions of libc: -1 and
// errno on failure.
class DirectIoSystem {
 public:
  virtual ~DirectIoSystem() = default;
  // ENOSYS where there is no I/O port space (not x86, or a sandbox without it).
  virtual int ioperm(unsigned long from, unsigned long count, int turnOn) = 0;
  virtual std::uint8_t inb(std::uint16_t address) = 0;
  virtual void outb(std::uint8_t value, std::uint16_t address) = 0;
};

// The real calls.
DirectIoSystem& libcDirectIoSystem();

// The printer port through the x86 IN and OUT instructions (x86 Linux only),
// or through any other DirectIoSystem such as the simulated board.
//
// open() asks the kernel for exactly the four registers at base+1 to base+4
// (ioperm, which needs root or CAP_SYS_RAWIO). The permission outlives the
// change of user, so the program gives up root right after it (see
// process/privileges.h), before the terminal or any file is opened.
//
// After each EPP cycle the back end does what the kernel's parport driver
// does: it reads the status register, and where the time-out bit is set it
// clears it as the driver does (two more reads, a write of the bit as 1 and
// as 0, a read) and counts the cycle as not answered. Some chipsets refuse
// every later EPP cycle while the bit is set. These status accesses are the
// back end's own: a trace around it does not see them.
//
// Where `idleState` (the real port), each EPP cycle runs from the EPP idle
// state, as the kernel's own EPP users make it (parport_pc's
// parport_pc_ecpepp_read_data() and _write_data(), the paride protocols'
// w2(4)): control 0x04 for a write (no strobe asserted by the register,
// INIT high) and 0x24 for a read (the data lines reversed, which chipsets
// such as the one QEMU passes its cycles to need for an EPP read). The back
// end writes the control register before a cycle only where the value it
// last wrote is not the one the cycle needs; after init (0x00, 0x04) writes
// need nothing more. These control writes are its own: a trace around it
// shows them only as the back end tells them (observeOwnControlWrites).
//
// There is no arbitration: the port cannot be shared with other programs,
// and claim() and release() do nothing.
class DirectPort : public PortIo {
 public:
  // Throws BusOpenError without the privilege and on a machine without port
  // I/O.
  static DirectPort open(std::uint16_t base = kPrinterPortBase,
                         DirectIoSystem& system = libcDirectIoSystem(), bool idleState = true);

  PortRead readStatus() override;
  bool writeControl(std::uint8_t value) override;
  bool writeEppAddress(std::uint8_t value) override {
    return writeCycle(PortRegister::kEppAddress, value);
  }
  bool writeEppData(std::uint8_t value) override {
    return writeCycle(PortRegister::kEppData, value);
  }
  PortRead readEppData() override;
  void observeOwnControlWrites(std::function<void(std::uint8_t)> observer) override {
    controlObserver_ = std::move(observer);
  }

 protected:
  // Without asking for the permission: for a DirectIoSystem that needs none.
  DirectPort(DirectIoSystem& system, std::uint16_t base, bool idleState)
      : system_(system), base_(base), idleState_(idleState) {}

 private:
  std::uint16_t address(PortRegister reg) const { return registerAddress(base_, reg); }
  // The driver's check after an EPP cycle: whether it was answered.
  bool cycleAnswered();
  void prepareCycle(bool reading);
  bool writeCycle(PortRegister reg, std::uint8_t value);

  DirectIoSystem& system_;
  std::uint16_t base_;
  bool idleState_;
  std::optional<std::uint8_t> control_;  // what this back end last wrote there
  std::function<void(std::uint8_t)> controlObserver_;
};

}  // namespace ppiterm
