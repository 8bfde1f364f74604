#include "bus/ppdev_system.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "bus/parport_device.h"

namespace ppiterm {
namespace {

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
};

}  // namespace

PpdevSystem& libcPpdevSystem() {
  static LibcPpdevSystem system;
  return system;
}

}  // namespace ppiterm
