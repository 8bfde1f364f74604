#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ppiterm::bench {

// The guards of `make bench`: unlike the targets, a figure over its guard
// fails the run. They hold the user-space instructions a key may cost: a
// screen switch composes and writes a whole screen, every other key (a
// toggle, a read, a digit, an entry opened) changes a few cells.
inline constexpr long kSmallKeyInstructionGuard = 50000;
inline constexpr long kScreenSwitchInstructionGuard = 200000;

// The guard of a kind of key.
long instructionGuard(const std::string& kind);

// What fails the run: each kind over its guard, or, where the counts are
// missing (`missing` says why), that the guards could not be checked.
std::vector<std::string> guardFailures(
    const std::vector<std::pair<std::string, long>>& instructions, const std::string& missing);

}  // namespace ppiterm::bench
