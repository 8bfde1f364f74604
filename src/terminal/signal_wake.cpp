/*
 * Carries a signal from its handler to a polling loop through a non-blocking pipe.
 */
#include "terminal/signal_wake.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace ppiterm {

void SignalWake::note() noexcept {
  const int savedErrno = errno;
  noted_ = 1;
  if (fds_[1] >= 0) {
    const char byte = 1;
    // A full pipe drops this byte, harmlessly: those already in it wake the poll.
    [[maybe_unused]] const ssize_t written = ::write(fds_[1], &byte, 1);
  }
  errno = savedErrno;
}

int SignalWake::watch() {
  if (fds_[0] < 0 && ::pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
  return fds_[0];
}

bool SignalWake::take() {
  if (!noted_) return false;
  noted_ = 0;
  char bytes[64];
  // Many signals may have left bytes; O_NONBLOCK ends the loop once drained.
  while (fds_[0] >= 0 && ::read(fds_[0], bytes, sizeof bytes) > 0) {
  }
  return true;
}

}  // namespace ppiterm
