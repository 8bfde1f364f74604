#include "signals/signal_waits.h"

#include <gtest/gtest.h>

namespace ppiterm::signals {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Not a moment shorter, also below a millisecond, where a wait rounded to
// whole milliseconds would end early or spin.
TEST(SignalWaits, APauseLastsAtLeastItsDuration) {
  for (Clock::duration duration :
       {Clock::duration(1us), Clock::duration(999us), Clock::duration(1ms), Clock::duration(3ms)}) {
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(pauseUntil(start + duration));
    EXPECT_GE(Clock::now() - start, duration);
  }
}

}  // namespace
}  // namespace ppiterm::signals
