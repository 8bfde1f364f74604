#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>

namespace ppiterm {

// The system calls the ppdev back end makes, with the conventions of libc:
// -1 and errno on failure.
class PpdevSystem {
 public:
  virtual ~PpdevSystem() = default;
  // Opens only a device node of the ppdev driver; any other file fails with
  // ENOTTY before it is opened (parport_device.h).
  virtual int open(const char* path, int flags) = 0;
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int close(int fd) = 0;
  // flock(2) on the open device: LOCK_EX, LOCK_UN, with LOCK_NB or not. The
  // lock belongs to the device node, so every program that opens the same
  // node waits on the same lock; the driver knows nothing of it.
  virtual int flock(int fd, int operation) = 0;
  // PPCLAIM, which waits while another holds the port, but no longer than
  // `patience`: then -1 and ETIMEDOUT. Another signal ends the wait with
  // EINTR, as it ends PPCLAIM. The real one interrupts the wait with a timer
  // signal.
  virtual int claim(int fd, std::chrono::milliseconds patience) = 0;
  // flock(fd, LOCK_EX), bounded and ended like claim().
  virtual int lock(int fd, std::chrono::milliseconds patience) = 0;
};

// The real calls.
PpdevSystem& libcPpdevSystem();

}  // namespace ppiterm
