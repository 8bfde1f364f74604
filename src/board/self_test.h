#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board/board_state.h"
#include "bus/epp_bus.h"

namespace ppiterm {

// The self-test of the board and its loopback cable (port A of IC01 to port
// A of IC02, B to B, C to C): first IC01's ports drive and IC02's read, then
// the other way round; the faults its readings show, and its report.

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
  enum class Kind {  // in the order of the JSON names in self_test.cpp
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

// The bytes each port pair is driven with, in order: all 0, all 1, 0x55,
// 0xAA, a walking one (0x01 to 0x80) and a walking zero (0xFE to 0x7F).
const std::vector<std::uint8_t>& selfTestPatterns();

// One port pair in one direction: port `from` (PN 1-6) drives, port `to`
// (the facing port) reads.
struct PairTest {
  int from;
  int to;
  std::vector<PatternReading> readings;  // one for each pattern
  std::vector<LineFault> faults;
};

// A chip that did not answer one of the test's accesses.
struct SilentChip {
  enum class Access { kControlWord, kWrite, kRead };
  Chip chip;
  Access access;
  int port = 0;  // kWrite, kRead: the port (PN 1-6)
};

struct SelfTestResult {
  std::vector<PairTest> pairs;  // in the order they ran: 1→4, 2→5, 3→6, 4→1, 5→2, 6→3
  // The test ended at an access no chip answered; the pairs before it are in `pairs`.
  std::optional<SilentChip> silent;

  bool complete() const { return !silent; }
  int faultCount() const;
};

// Runs the test, then resets the board: all ports inputs, as after power-on
// (also when a chip did not answer). `board` ends in the same state. Each
// direction is an initialisation with the driving chip's ports as outputs
// and the other's as inputs (the reset first, so no two outputs ever meet on
// a line), then each pair with every pattern: address byte and byte of the
// driving port, address byte and read of the facing port. The whole test is
// one operation on the bus (one claim of the port).
SelfTestResult runSelfTest(EppBus& bus, BoardState& board);

// The report of the test, in text and JSON.

// "Port 1 → Port 4 (IC01 Port A → IC02 Port A): in Ordnung", or the faults
// after the colon, separated by "; " ("Bit 3 fest auf 0", "Bit 3 und Bit 5
// verbunden (Brücke)").
std::string pairTestText(const PairTest& pair);
// {"command":"selftest","from":1,"to":4,"ok":false,"faults":[{"bit":3,"fault":"stuck-at-0"}]};
// a bridge {"bit":3,"fault":"bridged","with":5}, a crossed line
// {"bit":5,"fault":"crossed","receives":3}; the other faults "stuck-at-1-or-open" and
// "wrong-readings".
std::string pairTestJson(const PairTest& pair);

// The summary after the pairs of a complete test: passed, or how many faults
// in how many pairs; and that the board is reset.
std::string selfTestSummary(const SelfTestResult& result);

// "keine Antwort von IC02 beim Lesen von Port 4": the access a test ended at.
std::string silentChipText(const SelfTestResult& result);
// The sentence a report of 48 lines "fest auf 1 oder offen" gets, with its
// leading blank: what no board at all looks like. Empty otherwise.
std::string noBoardText(const SelfTestResult& result);

// "Die Karte ist zurückgesetzt: Alle Ports sind Eingänge."
std::string boardResetText();

}  // namespace ppiterm
