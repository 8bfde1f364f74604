#include "simulator/file_ticket_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "bus/wait_timer.h"

namespace ppiterm {
namespace {

using Clock = WaitTimer::Clock;

constexpr off_t kGuard = 0;
// Far beyond any queue.
constexpr off_t kMaxTicket = off_t{1} << 40;

// The signal of a blocking wait's timer.
const int kTimerSignal = SIGRTMIN + 4;

struct flock rangeOf(short type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  range.l_pid = 0;  // as open-file-description locks need it
  return range;
}

int setLock(int fd, short type, off_t start, off_t length, bool block) {
  struct flock range = rangeOf(type, start, length);
  return ::fcntl(fd, block ? F_OFD_SETLKW : F_OFD_SETLK, &range);
}

void unlock(int fd, off_t start, off_t length) {
  setLock(fd, F_UNLCK, start, length, false);
}

// Whether another process marks a ticket of `first` or later. Errors count
// as marked, so that a draw never hands out a ticket that may be taken.
bool markedFrom(int fd, off_t first) {
  struct flock probe = rangeOf(F_WRLCK, FileTicketLock::kFirstTicket + first, 0);
  if (::fcntl(fd, F_OFD_GETLK, &probe) < 0) return true;
  return probe.l_type != F_UNLCK;
}

// The ticket after the last one marked (0 when none is): the least number
// from which on nothing is marked, found by doubling, then halving.
std::optional<off_t> nextTicket(int fd) {
  errno = 0;
  if (!markedFrom(fd, 0)) return 0;
  off_t below = 0;  // marked from here on
  off_t above = 1;  // maybe not
  while (markedFrom(fd, above)) {
    if (above >= kMaxTicket) return std::nullopt;
    below = above;
    above *= 2;
  }
  while (above - below > 1) {
    const off_t middle = below + (above - below) / 2;
    (markedFrom(fd, middle) ? below : above) = middle;
  }
  return above;
}

FileTicketLock::Result resultOf(int error) {
  if (error == ETIMEDOUT) return {FileTicketLock::Outcome::kTimedOut};
  if (error == EINTR) return {FileTicketLock::Outcome::kStopped};
  return {FileTicketLock::Outcome::kFailed, error};
}

}  // namespace

FileTicketLock::Result FileTicketLock::take(std::chrono::milliseconds patience,
                                            const std::function<bool()>& stopRequested) {
  if (held()) return {Outcome::kTaken};
  const Clock::time_point deadline = Clock::now() + patience;
  std::optional<WaitTimer> timer;  // one for the guard's wait and the turn's
  // A blocking wait for a lock on [start, start + length), within the take's
  // time: 0, or ETIMEDOUT, EINTR for a stop, or the error of the request.
  const auto lock = [&](off_t start, off_t length) {
    if (setLock(fd_, F_WRLCK, start, length, false) == 0) return 0;
    if (errno != EAGAIN && errno != EACCES) return errno;
    if (patience.count() <= 0) return ETIMEDOUT;
    if (!timer) timer.emplace(kTimerSignal, deadline);
    for (;;) {
      if (timer->fired() || !timer->armed()) return ETIMEDOUT;
      if (setLock(fd_, F_WRLCK, start, length, true) == 0) return 0;
      if (errno != EINTR) return errno;
      if (!timer->fired() && stopRequested && stopRequested()) return EINTR;
    }
  };
  if (int error = lock(kGuard, 1)) return resultOf(error);
  // Under the guard: the ticket after every one still marked, and marked.
  int error = 0;
  const std::optional<off_t> next = nextTicket(fd_);
  if (!next) {
    error = errno != 0 ? errno : EOVERFLOW;
  } else if (setLock(fd_, F_WRLCK, kFirstTicket + *next, 1, false) == 0) {
    ticket_ = *next;
  } else {
    error = errno;
  }
  unlock(fd_, kGuard, 1);
  if (!ticket_) return resultOf(error);

  // The turn: every earlier ticket gone, served or given up.
  if (*ticket_ > 0) {
    if (int waited = lock(kFirstTicket, *ticket_)) {
      release();
      return resultOf(waited);
    }
    unlock(fd_, kFirstTicket, *ticket_);
  }
  return {Outcome::kTaken};
}

void FileTicketLock::release() noexcept {
  if (!ticket_) return;
  unlock(fd_, kFirstTicket + *ticket_, 1);
  ticket_.reset();
}

}  // namespace ppiterm
