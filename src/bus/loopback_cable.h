#pragma once

#include <cstdint>

#include "bus/ppi8255.h"

namespace ppiterm {

// One line of the cable: bit `bit` of port `port`, joining that pin of IC01
// to the same pin of IC02.
struct CableLine {
  PpiPort port;
  int bit;  // 0-7
};

// What one chip does to one line: drives it high or low, or leaves it.
struct LineDrive {
  bool driven = false;
  bool high = false;
};

// The loopback cable: port A of IC01 to port A of IC02, B to B, C to C, one
// wire per bit. A line that neither chip drives reads 1 (the pull-ups); one
// driven by one chip carries that chip's level; one driven by both carries
// the AND of the two (a low output sinks the other's high).
class LoopbackCable {
 public:
  // The levels on the eight lines of `port`, with IC01 and IC02 driving them
  // as given.
  std::uint8_t levels(PpiPort port, const PinDrive& ic01, const PinDrive& ic02) const;

  // The level of one line: every line's value is worked out here.
  bool level(CableLine line, LineDrive ic01, LineDrive ic02) const;
};

}  // namespace ppiterm
