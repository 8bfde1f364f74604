#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "bus/port_io.h"

namespace ppiterm {

// The system calls the ppdev back end makes, with the conventions of libc:
// -1 and errno on failure.
class PpdevSystem {
 public:
  virtual ~PpdevSystem() = default;
  // Opens only a device node of the ppdev driver; any other file fails with
  // ENOTTY before it is opened (parport_device.h).
  virtual int open(const char* path, int flags) = 0;
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int close(int fd) = 0;
  // flock(2) on the open device: LOCK_EX, LOCK_UN, with LOCK_NB or not. The
  // lock belongs to the device node, so every program that opens the same
  // node waits on the same lock; the driver knows nothing of it.
  virtual int flock(int fd, int operation) = 0;
  // PPCLAIM, which waits while another holds the port, but no longer than
  // `patience`: then -1 and ETIMEDOUT. Another signal ends the wait with
  // EINTR, as it ends PPCLAIM. The real one interrupts the wait with a timer
  // signal.
  virtual int claim(int fd, std::chrono::milliseconds patience) = 0;
  // flock(fd, LOCK_EX), bounded and ended like claim().
  virtual int lock(int fd, std::chrono::milliseconds patience) = 0;
};

// The real calls.
PpdevSystem& libcPpdevSystem();

// The printer port through the Linux ppdev driver (/dev/parportN), shared
// with other programs through the driver's claims.
//
// The port is claimed for each operation (claim()) and released after it
// (release()), never exclusively, so that several programs can work with one
// board. Our own programs queue first on the device's flock and claim only
// while they hold it: ppdev runs every ioctl under one mutex (pp_do_mutex in
// pp_ioctl()), and a PPCLAIM that waits sleeps holding it
// (parport_claim_or_block()), so a waiting claim of ours would stop the
// holder's own PPSETMODE and PPRELEASE until it gave up. The driver's claim
// then waits only for a program of another kind (lp printing, a tool that
// does not take the flock). The flock and the claim together wait no longer
// than kClaimPatience, one deadline for both (a holder that was stopped
// would keep the port for ever): then PortBusyError, with the German
// "belegt" message. A claim so cut short would stay in the kernel's queue and
// be handed the port later, unseen: the device is closed and opened afresh.
//
// Opening claims the port once and releases it again, so that a port that
// cannot be had (another driver registered exclusively, no permission) is
// refused at once with its reason. The driver's first claim writes 0x0C to
// the control register (0x1C where the port has an interrupt: INIT high, so
// no reset; parport_pc's init_state()); the back end itself writes no
// register while opening or closing.
//
// The EPP idle state: before the first EPP cycle of a claim the strobe lines
// go to 0x04 (PPFCONTROL, bits 0-3 only), since the claim restores 0x0C,
// nSelectIn asserted, which is the EPP address strobe; a data read turns the
// data lines around first (PPDATADIR, control bit 5), a write turns them
// back, and so does the release, so that every claim starts with them driven
// by the port. These control accesses are the back end's own, as the kernel's
// own EPP users make them (parport_pc_ecpepp_read_data(), the paride
// protocols). Like the driver's own accesses (the claim's restore, the
// time-out checks) they are not in the trace: PPFCONTROL and PPDATADIR tell
// them apart in a log of the calls.
//
// Access: an address cycle is a one-byte write in mode EPP|ADDR, a data cycle
// a one-byte write or read in mode EPP, without an IEEE 1284 negotiation,
// which a plain EPP board would fail; the mode is set only when it changes.
// The control register goes through PPWCONTROL, of which the driver passes
// bits 0-3 only; the status through PPRSTATUS. The driver checks and clears
// the EPP time-out after every cycle itself: a write that timed out returns
// 0, a read fails.
//
// The port's modes are asked at the opening (PPGETMODES). On a port without
// hardware EPP (parport_device.h) every access but a status read is refused
// before it reaches the driver, with PortBusyError.
//
// Two faults of the driver are kept away: a blocking one-byte EPP read that no
// board answers retries for ever, so the device is opened non-blocking and a
// read that times out yields 0xFF; and closing the device while its mode is
// EPP (claimed or not: PPRELEASE keeps the mode) ends the mode with an INIT
// pulse (pp_release(), parport_ieee1284_terminate()), which resets the
// board, so the mode goes back to COMPAT before every release. A program
// killed with SIGKILL in the middle of an EPP cycle is closed by the kernel
// in EPP mode: that resets the board for every program.
class PpdevPort : public PortIo {
 public:
  // Throws BusOpenError when the device cannot be opened and claimed.
  explicit PpdevPort(std::string device, PpdevSystem& system = libcPpdevSystem(),
                     std::chrono::milliseconds claimPatience = kClaimPatience);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;

  PortRead readStatus() override;
  bool writeControl(std::uint8_t value) override;
  bool writeEppAddress(std::uint8_t value) override;
  bool writeEppData(std::uint8_t value) override;
  PortRead readEppData() override;

  // Throws PortBusyError after waiting kClaimPatience, and
  // PortClaimInterrupted when a signal ends the wait and `stopRequested`
  // (setStopCheck) says so; other signals do not end it.
  void claim() override;
  void release() override;

  // The port's PARPORT_MODE_* bits as PPGETMODES gave them at the opening;
  // nothing where the driver did not say.
  std::optional<unsigned int> modes() const { return modes_; }

  // What tells a signal that ends a claim's wait from one that does not.
  void setStopCheck(std::function<bool()> stopRequested) {
    stopRequested_ = std::move(stopRequested);
  }

  // For a signal handler that ends the program: puts the port, if it is
  // claimed at that moment, back into compatibility mode and releases it,
  // so that the close at exit does not reset the board. Async-signal-safe;
  // does nothing when no port is claimed.
  static void releaseForExit() noexcept;

 private:
  enum class Taken { kYes, kBusy, kStopped, kFailed };

  int openDevice();
  void closeDevice();
  // Waits for the port, the flock and then the claim, in one loop to one
  // deadline claimPatience_ from now (the opening's claim and every
  // operation's); kFailed with `error` for a failure that is no wait.
  Taken takePort(int& error);
  void leaveQueue();
  bool setMode(int mode);
  bool setDataReversed(bool reversed);
  bool prepareCycle(bool reading);
  bool writeCycle(int mode, std::uint8_t value);
  void refuseWithoutEpp() const;
  [[noreturn]] void closeAndThrow(const std::string& message);

  std::string device_;
  PpdevSystem& system_;
  std::chrono::milliseconds claimPatience_;
  std::function<bool()> stopRequested_;
  int fd_ = -1;
  bool claimed_ = false;
  int mode_ = -1;             // the mode last set, -1 when not known
  int lostError_ = 0;         // why the device could not be opened again (fd_ is -1)
  bool controlIdle_ = false;  // control bits 0-3 at the EPP idle state, 0x04
  std::optional<bool> dataReversed_ = false;  // control bit 5; nothing when not known
  std::optional<unsigned int> modes_;
};

}  // namespace ppiterm
