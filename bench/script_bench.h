#pragma once

namespace ppiterm::bench {

// Port accesses per second of a script on the simulated board: one process
// per command against one session answering line by line.
struct ScriptFigure {
  int separateCalls = 0;
  double separateAccessesPerSecond = 0;
  int sessionLines = 0;
  double sessionAccessesPerSecond = 0;
};

// A session has to beat separate calls by at least this factor.
inline constexpr double kSessionTarget = 10;

ScriptFigure measureScripting(int calls);

}  // namespace ppiterm::bench
