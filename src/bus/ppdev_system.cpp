#include "bus/ppdev_system.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>

#include "bus/parport_device.h"

namespace ppiterm {
namespace {

// The signal of the timer of a wait for the port; its handler only notes
// that it came. It is installed for the wait alone, so that it cannot stand in the way of
// the program's own handlers.
const int kClaimTimerSignal = SIGRTMIN + 3;
std::atomic<bool> claimTimerFired{false};

void noteClaimTimer(int) {
  claimTimerFired.store(true);
}

class LibcPpdevSystem : public PpdevSystem {
 public:
  int open(const char* path, int flags) override { return openParportDevice(path, flags); }
  int ioctl(int fd, unsigned long request, void* argument) override {
    return ::ioctl(fd, request, argument);
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    return ::read(fd, buffer, count);
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return ::write(fd, buffer, count);
  }
  int close(int fd) override { return ::close(fd); }

  int flock(int fd, int operation) override { return ::flock(fd, operation); }

  int claim(int fd, std::chrono::milliseconds patience) override {
    return bounded(patience, [fd] { return ::ioctl(fd, PPCLAIM); });
  }
  int lock(int fd, std::chrono::milliseconds patience) override {
    return bounded(patience, [fd] { return ::flock(fd, LOCK_EX); });
  }

 private:
  // Runs a call that can wait, ended by a timer signal after `patience`:
  // then -1 and ETIMEDOUT.
  static int bounded(std::chrono::milliseconds patience, const std::function<int()>& call) {
    // Without SA_RESTART, so that the signal ends the wait in the call.
    struct sigaction action {};
    action.sa_handler = noteClaimTimer;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    sigaction(kClaimTimerSignal, &action, &previous);
    sigset_t timerOnly;
    sigemptyset(&timerOnly);
    sigaddset(&timerOnly, kClaimTimerSignal);
    sigset_t previousMask;
    sigprocmask(SIG_UNBLOCK, &timerOnly, &previousMask);

    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = kClaimTimerSignal;
    timer_t timer{};
    claimTimerFired.store(false);
    const bool armed = timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
    if (armed) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(patience);
      itimerspec when{};
      when.it_value.tv_sec = seconds.count();
      when.it_value.tv_nsec = static_cast<long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(patience - seconds).count());
      if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
      timer_settime(timer, 0, &when, nullptr);
    }
    int result = call();
    int error = errno;

    // A timer signal still on its way is taken here, not by the action the
    // program had before.
    sigprocmask(SIG_BLOCK, &timerOnly, nullptr);
    if (armed) timer_delete(timer);
    const timespec now{0, 0};
    while (sigtimedwait(&timerOnly, nullptr, &now) == kClaimTimerSignal) {
    }
    sigaction(kClaimTimerSignal, &previous, nullptr);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);

    if (result < 0 && error == EINTR && claimTimerFired.load()) error = ETIMEDOUT;
    errno = error;
    return result;
  }
};

}  // namespace

int PpdevSystem::claim(int fd, std::chrono::milliseconds) {
  return ioctl(fd, PPCLAIM, nullptr);
}

int PpdevSystem::lock(int fd, std::chrono::milliseconds) {
  return flock(fd, LOCK_EX);
}

std::optional<unsigned int> portModes(PpdevSystem& system, int fd) {
  unsigned int modes = 0;
  if (system.ioctl(fd, PPGETMODES, &modes) < 0) return std::nullopt;
  return modes;
}

PpdevSystem& libcPpdevSystem() {
  static LibcPpdevSystem system;
  return system;
}

}  // namespace ppiterm
