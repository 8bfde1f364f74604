#pragma once

#include <cstdint>
#include <vector>

#include "simulator/cable_fault.h"
#include "simulator/ppi8255.h"

namespace ppiterm {

// The loopback cable: port A of IC01 to port A of IC02, B to B, C to C, one
// wire per bit. A line that neither chip drives reads 1 (the pull-ups); one
// driven by one chip carries that chip's level; one driven by both carries
// the AND of the two (a low output sinks the other's high).
//
// Faults can be put on its lines (cable_fault.h): a line held at 0 or 1, a
// broken line (it reads its pull-up whatever the other end drives), two lines
// of one port pair bridged (each carries the AND of both).
class LoopbackCable {
 public:
  // The levels on the eight lines of `port`, with IC01 and IC02 driving them
  // as given.
  std::uint8_t levels(PpiPort port, const PinDrive& ic01, const PinDrive& ic02) const;

  // Replaces the faults; no two of them may concern the same line
  // (cableFaultConflict).
  void setFaults(std::vector<CableFault> faults) { faults_ = std::move(faults); }
  const std::vector<CableFault>& faults() const { return faults_; }

 private:
  std::vector<CableFault> faults_;
};

}  // namespace ppiterm
