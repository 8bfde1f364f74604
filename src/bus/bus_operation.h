#pragma once

#include <cstdint>

#include "bus/epp_bus.h"

namespace ppiterm {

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
