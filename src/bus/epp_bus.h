#pragma once

#include <cstdint>
#include <stdexcept>

#include "bus/port_io.h"

namespace ppiterm {

// The printer port worked in EPP fashion, one register access at a time:
// status (read), control (write), EPP address (write), EPP data (read and
// write). Only the low byte of an argument goes to the port.
//
// Every access belongs to an operation (BusOperation, below): the
// port is claimed for it and released after it, so that no other program's
// access comes between the accesses of one operation. An access outside an
// operation is a programming error (std::logic_error).
//
// The bus reads as the hardware does (0xFF where no board answered) and
// counts the accesses that were not answered; an operation tells whether
// all of its own were.
class EppBus {
 public:
  explicit EppBus(PortIo& port) : port_(port) {}
  EppBus(const EppBus&) = delete;
  EppBus& operator=(const EppBus&) = delete;

  void writeControl(int value) { note(claimedPort().writeControl(lowByte(value))); }
  int readStatus() { return read(claimedPort().readStatus()); }
  void writeAddress(int addressByte) { note(claimedPort().writeEppAddress(lowByte(addressByte))); }
  void writeData(int value) { note(claimedPort().writeEppData(lowByte(value))); }
  int readData() { return read(claimedPort().readEppData()); }

  // The accesses so far that were not answered.
  std::uint64_t unanswered() const { return unanswered_; }

 private:
  friend class BusOperation;

  void claim() {
    if (depth_ == 0) port_.claim();
    ++depth_;
  }
  void release() noexcept {
    if (--depth_ == 0) port_.release();
  }
  PortIo& claimedPort() {
    if (depth_ == 0) throw std::logic_error("access to the port outside an operation");
    return port_;
  }
  void note(bool answered) {
    if (!answered) ++unanswered_;
  }
  int read(const PortRead& result) {
    note(result.answered);
    return result.value;
  }
  static std::uint8_t lowByte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

  PortIo& port_;
  int depth_ = 0;
  std::uint64_t unanswered_ = 0;
};

// One operation on the board: a key's action on the screens, one command,
// one sample of a watch, one step of a wait. The port is claimed while the
// object lives, so every access made meanwhile (the address and data cycle
// of a transfer, a chip's address byte and control word, the read and the
// write of a read-modify-write) reaches the board without another program's
// access between them. Operations nest: only the outermost one claims.
//
//   BusOperation operation(bus);   // may throw PortBusyError
//   writePortByte(bus, pn, value);
//   if (!operation.allAnswered()) ...
class BusOperation {
 public:
  explicit BusOperation(EppBus& bus) : bus_(bus) {
    bus_.claim();
    unansweredBefore_ = bus_.unanswered();
  }
  ~BusOperation() { bus_.release(); }
  BusOperation(const BusOperation&) = delete;
  BusOperation& operator=(const BusOperation&) = delete;

  // Whether the board answered every access of this operation so far.
  bool allAnswered() const { return bus_.unanswered() == unansweredBefore_; }

 private:
  EppBus& bus_;
  std::uint64_t unansweredBefore_ = 0;
};

}  // namespace ppiterm
