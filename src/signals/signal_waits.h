#pragma once

#include <poll.h>

#include <chrono>
#include <optional>

// The waits that a signal ends: every wait of the program for input, for room
// to write or for time polls the self-pipe of signal_table.h too, so that a
// signal at any moment, also just before the wait begins, ends it at once, and
// none of them uses the processor while it waits.
namespace ppiterm::signals {

using Clock = std::chrono::steady_clock;

enum class Woken {
  kReady,    // the descriptor has one of the events
  kSignal,   // a signal came (a note's byte, drained, or an interrupted call)
  kTimeOut,  // `until` has come
  kFailed,   // poll() itself failed
};

// Waits until `fd` (-1: none) has one of the poll() `events`, a signal comes
// or `until` has come (none: no end); to the nanosecond the system sleeps.
Woken waitFor(int fd, short events, std::optional<Clock::time_point> until);

// The commands' waits, each false, at once or as soon as it comes, when an
// ending signal is noted (noted()): a pause of `duration` or until `deadline`
// (true once it is over); a wait until `fd` has one of the poll() `events`,
// its end or a failure included (the read or write then tells), false at
// `until` too.
bool pause(std::chrono::milliseconds duration);
bool pauseUntil(Clock::time_point deadline);
bool waitReady(int fd, short events, std::optional<Clock::time_point> until = std::nullopt);

}  // namespace ppiterm::signals
