#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

namespace ppiterm {

// A lock that processes take in turn on a file they share, served in the
// order they asked: first come, first served, so that no waiter is passed
// over while others take the lock again and again.
//
// Each taker draws a ticket under a short guard lock (byte 0): the number
// after the highest one marked, marked at once with a lock on the byte at
// kFirstTicket + ticket, which it holds until it gives the lock back. Its
// turn has come when no byte of an earlier ticket is locked any more: a
// lock on their whole range is granted only then. The locks are the kernel's
// open-file-description locks (F_OFD_SETLKW), so a process that ends in any
// way, also killed while it waits or holds the lock, leaves the queue at
// once and the next one goes on. Nothing is written into the file; the
// numbers start again from 0 whenever no ticket is held.
//
// The file must be open for reading and writing; this class neither opens
// nor closes it. One object per open file description: locks of the same
// description do not exclude each other (a child process inherits them).
class FileTicketLock {
 public:
  explicit FileTicketLock(int fd) : fd_(fd) {}
  ~FileTicketLock() { release(); }
  FileTicketLock(const FileTicketLock&) = delete;
  FileTicketLock& operator=(const FileTicketLock&) = delete;

  enum class Outcome { kTaken, kTimedOut, kStopped, kFailed };
  struct Result {
    Outcome outcome;
    int errorNumber = 0;  // with kFailed: why the lock could not be used
  };

  // Waits for the turn at most `patience` (0: only if free at once). A
  // signal that interrupts the wait ends it with kStopped when
  // `stopRequested` says so; other signals do not end it.
  Result take(std::chrono::milliseconds patience, const std::function<bool()>& stopRequested);
  // Gives the lock back; nothing when it is not held.
  void release() noexcept;
  bool held() const { return ticket_.has_value(); }

  // The byte of ticket 0.
  static constexpr off_t kFirstTicket = 8;

 private:
  int fd_;
  std::optional<off_t> ticket_;
};

}  // namespace ppiterm
