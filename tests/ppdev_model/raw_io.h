#pragma once

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace ppdev_model {

// The model's own file I/O goes straight to the kernel, past the functions it
// interposes (and past any sanitizer's interceptors of them).
inline int rawOpen(const char* path, int flags, mode_t mode = 0) {
  return static_cast<int>(syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}
inline ssize_t rawRead(int fd, void* buffer, std::size_t count) {
  return syscall(SYS_read, fd, buffer, count);
}
inline ssize_t rawWrite(int fd, const void* buffer, std::size_t count) {
  return syscall(SYS_write, fd, buffer, count);
}
inline int rawClose(int fd) {
  return static_cast<int>(syscall(SYS_close, fd));
}

}  // namespace ppdev_model
