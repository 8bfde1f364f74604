/*
 * Sleeps in ppoll() on a descriptor and the self-pipe together, so that a signal's byte ends the
 * sleep. waitFor() sleeps once and says why it ended; pauseUntil() and waitReady() repeat it
 * against one absolute deadline and look at noted() before each round.
 */
#include "signals/signal_waits.h"

#include <errno.h>
#include <time.h>

#include "signals/signal_table.h"

namespace ppiterm::signals {

Woken waitFor(int fd, short events, std::optional<Clock::time_point> until) {
  timespec timeout{};
  if (until) {
    const Clock::duration left = *until - Clock::now();
    // A negative timeout would make ppoll() fail, so a deadline already past returns here, without
    // a look at the descriptor.
    if (left <= left.zero()) return Woken::kTimeOut;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    timeout = {static_cast<time_t>(seconds.count()),
               static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
  }
  // A descriptor of -1 is left out by ppoll().
  pollfd fds[2] = {{fd, events, 0}, {wakeDescriptor(), POLLIN, 0}};
  const int ready = ::ppoll(fds, 2, until ? &timeout : nullptr, nullptr);
  if (ready < 0) return errno == EINTR ? Woken::kSignal : Woken::kFailed;
  if (ready == 0) return Woken::kTimeOut;
  // A byte left in the pipe would end the next wait at once.
  if (fds[1].revents != 0) drainWake();
  return fds[0].revents != 0 ? Woken::kReady : Woken::kSignal;
}

bool pause(std::chrono::milliseconds duration) {
  return pauseUntil(Clock::now() + duration);
}

bool pauseUntil(Clock::time_point deadline) {
  while (noted() == 0) {
    if (waitFor(-1, 0, deadline) == Woken::kTimeOut) return true;
  }
  return false;
}

bool waitReady(int fd, short events, std::optional<Clock::time_point> until) {
  while (noted() == 0) {
    switch (waitFor(fd, events, until)) {
      case Woken::kReady:
        // The descriptor and a signal can come together; the ending signal wins.
        return noted() == 0;
      case Woken::kTimeOut:
        return false;
      case Woken::kFailed:
        return true;  // the write or read itself will tell what is wrong
      case Woken::kSignal:
        break;
    }
  }
  return false;
}

}  // namespace ppiterm::signals
