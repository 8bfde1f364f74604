#include "bus/trace_system.h"

#include <fcntl.h>
#include <unistd.h>

namespace ppiterm {
namespace {

class LibcTraceSystem : public TraceSystem {
 public:
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int stat(const char* path, struct stat* info) override { return ::stat(path, info); }
  int lstat(const char* path, struct stat* info) override { return ::lstat(path, info); }
  int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return ::write(fd, buffer, count);
  }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int close(int fd) override { return ::close(fd); }
};

}  // namespace

TraceSystem& libcTraceSystem() {
  static LibcTraceSystem system;
  return system;
}

}  // namespace ppiterm
