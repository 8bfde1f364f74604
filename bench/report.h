#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "process_stats.h"
#include "script_bench.h"

namespace ppiterm::bench {

// The targets, as ratios to the floors measured in the same run.
inline constexpr double kBytesTarget = 1.3;      // bytes of an update / its byte floor
inline constexpr long kWritesTarget = 1;         // writes per update (each update one write)
inline constexpr double kSystemCallsTarget = 4;  // system calls per key
inline constexpr double kLatencyTarget = 1.3;    // median latency / the echo program's
inline constexpr double kStartupTarget = 1.5;    // start-up / the trivial ncurses program's

struct Percentiles {
  double median = 0;
  double p99 = 0;
  std::size_t count = 0;
};
Percentiles percentilesOf(std::vector<double> values);

struct IdleFigure {
  std::string screen;
  double cpuPerSecond = 0;
};

struct UpdateFigure {
  std::string name;  // what changes, and the key
  long bytes = 0;
  long floor = 0;
  bool floorClears = false;
  long writes = 0;
  // The floor of writes: the updates the key makes (runs of terminal writes
  // between port accesses); 0 where they could not be counted.
  long updates = 0;
};

// A program started until its first screen is complete: the time that took,
// its memory then and the bytes it had written.
struct StartFigure {
  Percentiles time;
  Memory memory;
  long bytes = 0;
};

struct SystemCallFigure {
  std::string name;
  double perKey = 0;
  std::map<std::string, double> byName;  // per key
};

struct Results {
  Machine machine;
  std::string term;
  bool backColourErase = true;  // terminfo's bce of `term`
  double idleSeconds = 0;
  std::vector<IdleFigure> idle;
  double idleBlocked = 0;  // the echo program waiting in read: the floor, measured
  double idlePolling = 0;  // the polling loop: the scale
  std::vector<std::pair<std::string, Percentiles>> latency;
  Percentiles latencyFloor;
  // By kind as `latency`: an echo that answers with as many bytes as the
  // key's update, in one write. Beside the floor, not instead of it.
  std::vector<std::pair<std::string, Percentiles>> latencySameBytes;
  std::vector<UpdateFigure> updates;
  std::string updatesMissing;  // why the updates were not counted, if they were not
  std::vector<SystemCallFigure> systemCalls;
  SystemCallFigure systemCallsFloor;
  std::string systemCallsMissing;  // why there are no counts, if there are none
  long floorWritesPerKey = 0;
  std::vector<std::pair<std::string, long>> instructions;  // per key, by kind
  std::string instructionsMissing;  // why there are no counts, if there are none
  StartFigure startup;
  // The floors of start-up and memory, each drawing the same first screen:
  // plain C with ncursesw drawing its cells, and plain C with no library
  // writing the program's own bytes of it in one write(2).
  StartFigure ncursesFloor;
  StartFigure writeFloor;
  Memory memoryAfterSession;
  ScriptFigure scripting;
};

// The table, for people.
void printTable(const Results& results, std::ostream& out);
// The same figures as one line of JSON, for scripts.
void printJson(const Results& results, std::ostream& out);

}  // namespace ppiterm::bench
