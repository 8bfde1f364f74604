#pragma once

#include <signal.h>
#include <time.h>

#include <chrono>

#include "signals/signal_table.h"

namespace ppiterm {

// A timer that ends a blocking system call at `deadline`: it sends `signo`,
// whose action for the timer's life alone is a claim's (signals::ClaimPhase:
// noted, without SA_RESTART), so that the call returns with EINTR. The
// program's own action and signal mask are back when the timer is gone, and a
// timer signal still on its way is taken here, not by the program's action.
// One at a time.
class WaitTimer {
 public:
  using Clock = std::chrono::steady_clock;

  WaitTimer(int signo, Clock::time_point deadline);
  ~WaitTimer();
  WaitTimer(const WaitTimer&) = delete;
  WaitTimer& operator=(const WaitTimer&) = delete;

  // Whether the timer's signal came.
  bool fired() const;
  // Whether the timer runs at all (timer_create can fail).
  bool armed() const { return armed_; }

 private:
  int signo_;
  signals::ClaimPhase claim_;  // the phase's action back after the destructor's body
  sigset_t timerOnly_{};
  sigset_t previousMask_{};
  timer_t timer_{};
  bool armed_ = false;
};

}  // namespace ppiterm
