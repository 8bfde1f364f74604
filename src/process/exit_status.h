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

// Of two statuses, for a run of several parts (the lines of a session), the
// one that says more is wrong, by kOrder; an end by a signal outweighs them
// all. A trace that lost lines outweighs the rest, since a run is read back
// from its trace and a script must not take a trace for whole.
inline int worseStatus(int a, int b) {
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
