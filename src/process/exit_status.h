#pragma once

#include <iterator>

namespace ppiterm {

// The exit statuses of the program, the screens' and the commands'.
inline constexpr int kStatusDone = 0;
inline constexpr int kStatusNoPort = 1;  // port, state file, terminal or output not usable
inline constexpr int kStatusBadCommand = 2;
inline constexpr int kStatusNoAnswer = 3;
inline constexpr int kStatusTraceIncomplete = 4;
inline constexpr int kStatusTimedOut = 5;      // wait: the value did not come in time
inline constexpr int kStatusFaultFound = 6;    // selftest: a line of the board or cable is faulty
inline constexpr int kStatusLineCutOff = 7;    // session: the input ended in the middle of a line
inline constexpr int kStatusSignalBase = 128;  // 128 + n: ended by signal n

// Of two statuses the one that says more is wrong, for a run of several
// parts (the lines of a session): a trace that lost lines outweighs a port
// or output that cannot be used, that a board that does not answer, that a
// line the input cut off, that a refused command, that a self-test that
// found a fault, that a wait that timed out, and any of them a part that was
// done; an end by a signal outweighs them all. So the run whose trace lost
// lines ends with 4 whatever else failed (its message is on standard error
// all the same): a run is read back from its trace, and a script must not
// take a trace for whole.
inline int worseStatus(int a, int b) {
  // From the least wrong to the most; any other (a signal, or a status of
  // its own) outweighs them all.
  constexpr int kOrder[] = {kStatusDone,       kStatusTimedOut,       kStatusFaultFound,
                            kStatusBadCommand, kStatusLineCutOff,     kStatusNoAnswer,
                            kStatusNoPort,     kStatusTraceIncomplete};
  auto weight = [&kOrder](int status) {
    int rank = 0;
    while (rank < static_cast<int>(std::size(kOrder)) && kOrder[rank] != status) ++rank;
    return rank;
  };
  return weight(b) > weight(a) ? b : a;
}

}  // namespace ppiterm
