#include "backends/parport_device.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/major.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ppiterm {
namespace {

bool isPpdevDevice(const struct stat& info) {
  return S_ISCHR(info.st_mode) && major(info.st_rdev) == PP_MAJOR;
}

int refuse() {
  errno = ENOTTY;
  return -1;
}

}  // namespace

int openParportDevice(const char* path, int flags) {
  char resolved[PATH_MAX];
  if (::realpath(path, resolved) == nullptr) return -1;
  struct stat before {};
  if (::stat(resolved, &before) < 0) return -1;
  if (!isPpdevDevice(before)) return refuse();
  const int fd = ::open(resolved, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat opened {};
  if (::fstat(fd, &opened) < 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!isPpdevDevice(opened) || opened.st_rdev != before.st_rdev) {
    ::close(fd);
    return refuse();
  }
  return fd;
}

}  // namespace ppiterm
