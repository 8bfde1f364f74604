#include "process/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace ppiterm::stop_signals {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t noted = 0;
// The handler writes a byte here, so that a poll() on the other end wakes up
// even when the signal came just before it started.
int wakeUp[2] = {-1, -1};

void onStopSignal(int signo) {
  int savedErrno = errno;
  if (noted == 0) noted = signo;
  [[maybe_unused]] ssize_t ignored = ::write(wakeUp[1], "", 1);
  errno = savedErrno;
}

}  // namespace

void install() {
  if (wakeUp[0] < 0 && ::pipe2(wakeUp, O_NONBLOCK | O_CLOEXEC) < 0) wakeUp[0] = wakeUp[1] = -1;
  for (int signo : kStopSignals) {
    struct sigaction current {};
    if (sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signo, &action, nullptr);
  }
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
}

int received() {
  return noted;
}

bool pause(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + duration;
  while (noted == 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return true;
    pollfd wait{wakeUp[0], POLLIN, 0};
    // Rounded up, so that the wait never ends just before the deadline.
    int timeout = static_cast<int>(std::min<long long>(left.count() + 1, 1'000'000));
    if (::poll(&wait, wakeUp[0] < 0 ? 0 : 1, timeout) > 0) {
      char bytes[16];
      while (::read(wakeUp[0], bytes, sizeof bytes) > 0) {
      }
    }
  }
  return false;
}

}  // namespace ppiterm::stop_signals
