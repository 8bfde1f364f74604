#pragma once

#include <cstdint>
#include <string>

#include "bus/no_answer_count.h"
#include "bus/port_io.h"
#include "bus/port_registers.h"
#include "bus/ppdev_system.h"

namespace ppiterm {

// The printer port through the Linux ppdev driver (/dev/parportN).
//
// Opening claims the port for this process alone and selects EPP without an
// IEEE 1284 negotiation, which a plain EPP board would fail. PPCLAIM waits
// while another ppdev user holds the port; a port on which another driver
// such as lp is registered cannot be had exclusively and is refused (the
// message says so). The driver's first claim writes 0x0C to the control
// register (INIT high, so no reset); the back end itself writes no register
// while opening or closing.
//
// Access: an address cycle is a one-byte write in mode EPP|ADDR, a data cycle
// a one-byte write or read in mode EPP; the mode is set only when it changes.
// The control register goes through PPWCONTROL, of which the driver passes
// bits 0-3 only; the status through PPRSTATUS.
//
// Two faults of the driver are kept away: a blocking one-byte EPP read that no
// board answers retries for ever, so the device is opened non-blocking and a
// read that times out yields 0xFF; and releasing or closing in EPP mode pulses
// INIT low, which resets the board, so the mode goes back to COMPAT first.
//
// A write that times out is lost and a failed read yields 0xFF: the bus
// reports nothing, but every such access is counted (NoAnswerCount). An address other than status
// (read), control (write), EPP address (write) or EPP data is a programming error
// (std::logic_error).
class PpdevPort : public PortIo, public NoAnswerCount {
 public:
  static constexpr const char* kDefaultDevice = "/dev/parport0";

  // Throws BusOpenError when the device cannot be opened and claimed.
  explicit PpdevPort(std::string device = kDefaultDevice, PpdevSystem& system = libcPpdevSystem(),
                     std::uint16_t base = kPrinterPortBase);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  std::uint8_t inByte(std::uint16_t address) override;
  void outByte(std::uint16_t address, std::uint8_t value) override;
  std::uint64_t unansweredAccesses() const override { return unanswered_; }

  // For a signal handler that ends the program: puts the port claimed through
  // the real driver back into compatibility mode and releases it, so that
  // the close at exit does not reset the board. Async-signal-safe; does
  // nothing when no port is claimed.
  static void releaseForExit() noexcept;

 private:
  bool setMode(int mode);
  [[noreturn]] void failOpening(int step, int errorNumber);

  std::string device_;
  PpdevSystem& system_;
  std::uint16_t base_;
  int fd_ = -1;
  bool claimed_ = false;
  int mode_ = -1;  // the mode last set, -1 when not known
  std::uint64_t unanswered_ = 0;
};

}  // namespace ppiterm
