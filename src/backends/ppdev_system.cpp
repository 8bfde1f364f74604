/*
 * Hands the back end's calls to libc, except that open goes through openParportDevice and the two
 * waiting calls, claim and lock, run under a time limit. Both waits share one helper, which arms a
 * timer signal and turns the interruption it causes into ETIMEDOUT. The class has no fields, so
 * one instance serves every caller.
 */
#include "backends/ppdev_system.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "backends/parport_device.h"
#include "bus/wait_timer.h"

namespace ppiterm {
namespace {

// The signal of the timer of a wait for the port.
const int kClaimTimerSignal = SIGRTMIN + 3;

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
    int result = 0;
    int error = 0;
    {
      const WaitTimer timer(kClaimTimerSignal, WaitTimer::Clock::now() + patience);
      result = call();
      error = errno;
      // EINTR without the timer having fired came from another signal and stays EINTR; a call that
      // succeeded keeps its result even if the timer fired meanwhile.
      if (result < 0 && error == EINTR && timer.fired()) error = ETIMEDOUT;
    }
    // Set after the inner block, because the timer's destructor runs there and may change errno.
    errno = error;
    return result;
  }
};

}  // namespace

PpdevSystem& libcPpdevSystem() {
  static LibcPpdevSystem system;
  return system;
}

}  // namespace ppiterm
