#include "process/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "process/ending_signals.h"

namespace ppiterm::stop_signals {
namespace {

// The longest single poll(): well inside an int; a longer wait polls again.
constexpr long long kLongestWait = 1'000'000;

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

// waitFor with a deadline, where there is one.
bool waitUntil(int fd, short events, std::optional<std::chrono::steady_clock::time_point> until) {
  while (noted == 0) {
    int timeout = -1;
    if (until) {
      timeout = waitMilliseconds(*until - std::chrono::steady_clock::now());
      if (timeout == 0) return false;
    }
    pollfd waits[2] = {{fd, events, 0}, {wakeUp[0], POLLIN, 0}};
    if (::poll(waits, wakeUp[0] < 0 ? 1 : 2, timeout) < 0) {
      if (errno == EINTR) continue;
      return true;  // the write or read itself will tell what is wrong
    }
    if (waits[0].revents != 0) return noted == 0;
  }
  return false;
}

}  // namespace

void install() {
  if (wakeUp[0] < 0 && ::pipe2(wakeUp, O_NONBLOCK | O_CLOEXEC) < 0) wakeUp[0] = wakeUp[1] = -1;
  for (int signo : ending_signals::all()) {
    struct sigaction current {};
    if (sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a write that blocks (a reader that does not read) ends
    // with EINTR when the signal comes, so that the command can end.
    action.sa_flags = 0;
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

int waitMilliseconds(std::chrono::steady_clock::duration left) {
  if (left <= left.zero()) return 0;
  auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::min<long long>(milliseconds, kLongestWait));
}

bool waitWritable(int fd) {
  return waitFor(fd, POLLOUT);
}

bool waitReadable(int fd) {
  return waitFor(fd, POLLIN);
}

bool waitFor(int fd, short events) {
  return waitUntil(fd, events, std::nullopt);
}

bool waitWritableUntil(int fd, std::optional<std::chrono::steady_clock::time_point> until) {
  return waitUntil(fd, POLLOUT, until);
}

bool pause(std::chrono::milliseconds duration) {
  return pauseUntil(std::chrono::steady_clock::now() + duration);
}

bool pauseUntil(std::chrono::steady_clock::time_point deadline) {
  using Clock = std::chrono::steady_clock;
  while (noted == 0) {
    const auto left = deadline - Clock::now();
    if (left <= left.zero()) return true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    const timespec timeout{static_cast<time_t>(std::min<long long>(seconds.count(), kLongestWait)),
                           static_cast<long>((left - seconds).count())};
    pollfd wait{wakeUp[0], POLLIN, 0};
    if (::ppoll(&wait, wakeUp[0] < 0 ? 0 : 1, &timeout, nullptr) > 0) {
      char bytes[16];
      while (::read(wakeUp[0], bytes, sizeof bytes) > 0) {
      }
    }
  }
  return false;
}

}  // namespace ppiterm::stop_signals
