#include "bus/wait_timer.h"

#include <algorithm>

namespace ppiterm {

WaitTimer::WaitTimer(int signo, Clock::time_point deadline) : signo_(signo), claim_(signo) {
  sigemptyset(&timerOnly_);
  sigaddset(&timerOnly_, signo_);
  sigprocmask(SIG_UNBLOCK, &timerOnly_, &previousMask_);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = signo_;
  armed_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
  if (!armed_) return;
  const auto left = std::max(deadline - Clock::now(), Clock::duration(std::chrono::nanoseconds(1)));
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  itimerspec when{};
  when.it_value.tv_sec = seconds.count();
  when.it_value.tv_nsec = static_cast<long>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds).count());
  timer_settime(timer_, 0, &when, nullptr);
}

WaitTimer::~WaitTimer() {
  sigprocmask(SIG_BLOCK, &timerOnly_, nullptr);
  if (armed_) timer_delete(timer_);
  const timespec now{0, 0};
  while (sigtimedwait(&timerOnly_, nullptr, &now) == signo_) {
  }
  sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool WaitTimer::fired() const {
  return claim_.timedOut();
}

}  // namespace ppiterm
