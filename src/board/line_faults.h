#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ppiterm {

// One byte put on the eight lines of a port pair and the byte read at the
// other end.
struct PatternReading {
  std::uint8_t driven;
  std::uint8_t read;
  bool operator==(const PatternReading&) const = default;
};

// A line of a port pair that does not carry what it is driven with, named by
// its bit at the reading end.
struct LineFault {
  enum class Kind {
    kStuckAt0,       // reads 0 whatever is driven
    kStuckAt1,       // reads 1 whatever is driven: held at 1, or open (the input's pull-up)
    kBridged,        // `bit` and `otherBit` carry one level together (a solder bridge)
    kCrossed,        // `bit` carries what `otherBit` is driven with (lines swapped)
    kWrongReadings,  // none of the above: the readings follow no rule
  };

  Kind kind;
  int bit;            // 0-7; kBridged: the lower of the two
  int otherBit = -1;  // kBridged: the higher bit; kCrossed: the bit it carries

  bool operator==(const LineFault&) const = default;
};

// The faults the readings show, in the order of their bits (a bridge once,
// at its lower bit). Which fault a line has follows from its column of read
// bits against the columns of driven bits: its own (sound), all 0, all 1,
// another line's (crossed), or the AND or OR of its own and another's
// (bridged). The patterns must tell the lines apart, as walking ones and
// zeros do; a line whose readings fit none of these is named as reading
// wrong values.
std::vector<LineFault> findLineFaults(std::span<const PatternReading> readings);

}  // namespace ppiterm
