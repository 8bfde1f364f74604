#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "util/number_text.h"

namespace ppiterm {

// The fixed printer-port base and the registers the bus uses, as offsets.
inline constexpr std::uint16_t kPrinterPortBase = 0x378;

enum class PortRegister { kStatus = 1, kControl = 2, kEppAddress = 3, kEppData = 4 };

// Status bit 0: set by a cycle no one answered (EPP time-out).
inline constexpr std::uint8_t kEppTimeoutBit = 0x01;

inline std::uint16_t registerAddress(std::uint16_t base, PortRegister reg) {
  return static_cast<std::uint16_t>(base + static_cast<int>(reg));
}

// "37C": the I/O address as three upper-case hex digits.
inline std::string ioAddressText(std::uint16_t address) {
  return hexDigits(address, 3);
}

// What a read of a port register gave: the byte, and whether the access was
// answered. A cycle no board answered, or one the back end could not make,
// reads 0xFF.
struct PortRead {
  std::uint8_t value = 0xFF;
  bool answered = true;
};

// A back end of the bus: the printer port seen through the registers the bus
// uses. Each access happens at once and in program order; each one says
// whether it was answered (an EPP cycle no board completed, or an access the
// driver refused, is not). The data register at +0 is never touched.
//
// Accesses happen only between claim() and release(): a back end that shares
// the port with other programs holds it for that long and no longer.
class PortIo {
 public:
  virtual ~PortIo() = default;

  virtual PortRead readStatus() = 0;
  virtual bool writeControl(std::uint8_t value) = 0;
  virtual bool writeEppAddress(std::uint8_t value) = 0;
  virtual bool writeEppData(std::uint8_t value) = 0;
  virtual PortRead readEppData() = 0;

  // Waits for the port and takes it for this program; throws PortBusyError
  // when another holds it for too long. A back end that cannot be shared
  // does nothing.
  virtual void claim() {}
  // Gives the port back.
  virtual void release() {}

  // Where a back end writes the control register on its own, around the
  // accesses it is asked for (the EPP idle state before a cycle, the data
  // lines turned around for a read), it tells `observer` each value written,
  // before the access it belongs to, so that a trace can show it in its
  // place. An empty function stops it.
  virtual void observeOwnControlWrites(std::function<void(std::uint8_t)> /*observer*/) {}
};

// A bus back end could not be opened. what() is one German UTF-8 line for the
// operator: the device, the reason and a hint what to try instead.
class BusOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The port could not be had for an operation: another program held it
// longer than the claim waits, or the port cannot make the operation's
// accesses (no EPP). what() is the operator's German message.
class PortBusyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stop signal came while the claim waited for the port.
class PortClaimInterrupted : public std::runtime_error {
 public:
  PortClaimInterrupted() : std::runtime_error("claim of the port interrupted by a stop signal") {}
};

// How long a claim waits at most while another program holds the port (a
// holder that was stopped would keep it for ever).
inline constexpr std::chrono::milliseconds kClaimPatience{3000};

// The operator's message of a claim that waited `patience` in vain for
// `what` ("/dev/parport0"), of which `held` says who holds it.
inline std::string portBusyText(const std::string& what, const std::string& held,
                                std::chrono::milliseconds patience) {
  return "Kein Zugriff auf " + what + ": " + held + " seit mehr als " +
         std::to_string(patience.count() / 1000) +
         " Sekunden. Tipp: Beenden Sie das andere Programm, oder setzen Sie es fort, wenn es "
         "angehalten ist (kill -CONT), und wiederholen Sie den Aufruf.";
}

}  // namespace ppiterm
