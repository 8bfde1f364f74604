#pragma once

#include <cstdint>
#include <functional>

namespace ppiterm {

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
  virtual void observeOwnControlWrites(std::function<void(std::uint8_t)> observer) {
    static_cast<void>(observer);
  }
};

}  // namespace ppiterm
