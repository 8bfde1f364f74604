#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "board/board_state.h"
#include "board/line_faults.h"
#include "bus/epp_bus.h"

namespace ppiterm {

// The self-test of the board and its loopback cable (port A of IC01 to port
// A of IC02, B to B, C to C): first IC01's ports drive and IC02's read, then
// the other way round.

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

}  // namespace ppiterm
