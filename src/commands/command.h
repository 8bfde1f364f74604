#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_state.h"

namespace ppiterm {

// One command for scripts, as parsed from the command line, a command file
// or a line of a session. What each field means for which command is said
// in its table entry (command_table.h).
struct Command {
  std::string name;        // the command word: "status" is a read of port 7
  std::vector<int> ports;  // read and watch: the ports in order; the others: the one port
  // init: the direction of each port PN 1-6 ([0] unused); unnamed ports are inputs.
  std::array<Direction, 7> directions{0, kInput, kInput, kInput, kInput, kInput, kInput};
  std::uint8_t value = 0;  // write, wait
  // write and wait: the bits that count (--mask); set, clear and toggle: their bits.
  std::uint8_t mask = 0xFF;
  std::chrono::milliseconds interval{100};  // watch and wait: time between two reads
  std::optional<long> count;                // watch: end after this many changes
  // watch: end after this long (--for); wait: give up after this long (--timeout).
  std::optional<std::chrono::milliseconds> duration;
  std::optional<std::string> vcdFile;  // watch: the waveform file
  bool vcdVectors = false;             // watch: each port as one 8-bit vector in it
  bool withSelfTest = false;           // check: the self-test after the board answered

  bool operator==(const Command&) const = default;
};

// The words after a command word, up to the next command word.
using Arguments = std::vector<std::string_view>;

}  // namespace ppiterm
