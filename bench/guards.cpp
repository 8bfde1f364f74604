/*
 * Compares each kind's instruction count with its guard and returns the failures as text, an empty
 * list being a pass.
 */
#include "guards.h"

namespace ppiterm::bench {

long instructionGuard(const std::string& kind) {
  // The match is exact; any other spelling gets the stricter guard.
  return kind == "screen switch" ? kScreenSwitchInstructionGuard : kSmallKeyInstructionGuard;
}

std::vector<std::string> guardFailures(
    const std::vector<std::pair<std::string, long>>& instructions, const std::string& missing) {
  if (!missing.empty()) return {"instructions per key not counted: " + missing};
  // Without this, the loop would find nothing over and an uncounted run would pass.
  if (instructions.empty()) return {"instructions per key not counted"};
  std::vector<std::string> failures;
  for (const auto& [kind, count] : instructions) {
    const long guard = instructionGuard(kind);
    // A count equal to its guard passes: a toggle may cost 50000, not 50001.
    if (count > guard) {
      failures.push_back(kind + ": " + std::to_string(count) + " instructions per key, guard " +
                         std::to_string(guard));
    }
  }
  return failures;
}

}  // namespace ppiterm::bench
