#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/ppi8255.h"

namespace ppiterm {

// A fault put on one line of the loopback cable, so that the self-test can be
// tried (and an operator can see its report) without a faulty cable.
//
// A line is written as the port number of either end and the bit: "4.3" and
// "1.3" are the same line, bit 3 of the cable between port A of IC01 (port 1)
// and port A of IC02 (port 4).
//   4.3=0     the line is held at 0 (shorted to ground)
//   4.3=1     the line is held at 1 (shorted to the supply)
//   4.3=open  the line is broken: neither end drives the other, the input
//             reads its pull-up (1)
//   4.3=4.5   the line is bridged with bit 5 of the same port pair: both
//             carry the AND of what their drivers put on them
struct CableFault {
  enum class Kind { kStuckAt0, kStuckAt1, kOpen, kBridge };

  Kind kind = Kind::kStuckAt0;
  PpiPort port = PpiPort::kA;
  int bit = 0;        // 0-7
  int otherBit = -1;  // kBridge: the bridged bit of the same port, 0-7

  bool operator==(const CableFault&) const = default;
};

struct CableFaultParse {
  std::optional<CableFault> fault;
  std::string error;  // German, when `fault` is empty
};

// One text as above; a bridge is kept with its lower bit first, so that
// "4.5=4.3" and "4.3=4.5" are the same fault.
CableFaultParse parseCableFault(std::string_view faultText);

// The text of a fault, with the port numbers of IC02 (4 to 6): "4.3=open".
std::string cableFaultText(const CableFault& fault);

// The error when two faults of `faults` concern the same line (a bridge
// counts for both its lines), else an empty text.
std::string cableFaultConflict(const std::vector<CableFault>& faults);

}  // namespace ppiterm
