#include "process/stop_signals.h"

#include <gtest/gtest.h>

namespace ppiterm::stop_signals {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A wait rounded down would end early and, below a millisecond, poll with a
// time-out of 0 again and again: a busy loop.
TEST(StopSignals, TheWaitIsRoundedUpToWholeMilliseconds) {
  const struct {
    Clock::duration left;
    int milliseconds;
  } cases[] = {
      {-5ms, 0},      {0ns, 0},   {1ns, 1},           {999'999ns, 1},     {1ms, 1},
      {1ms + 1ns, 2}, {20ms, 20}, {19'999'999ns, 20}, {1000h, 1'000'000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(waitMilliseconds(c.left), c.milliseconds)
        << std::chrono::nanoseconds(c.left).count() << " ns";
  }
}

// Whatever is left, the wait covers it and is never 0 while time is left.
TEST(StopSignals, NoWaitIsShorterThanWhatIsLeft) {
  for (Clock::duration left = 1ns; left < 5ms; left += 7'919ns) {
    const auto wait = std::chrono::milliseconds(waitMilliseconds(left));
    ASSERT_GE(wait, left) << std::chrono::nanoseconds(left).count() << " ns";
    ASSERT_LT(wait - left, 1ms) << std::chrono::nanoseconds(left).count() << " ns";
  }
}

TEST(StopSignals, APauseLastsAtLeastItsDuration) {
  for (auto duration : {1ms, 3ms}) {
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(pause(duration));
    EXPECT_GE(Clock::now() - start, duration);
  }
}

}  // namespace
}  // namespace ppiterm::stop_signals
