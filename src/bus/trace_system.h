#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace ppiterm {

// The system calls of the trace file, with the conventions of libc: -1 and
// errno on failure.
class TraceSystem {
 public:
  virtual ~TraceSystem() = default;
  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int stat(const char* path, struct stat* info) = 0;
  virtual int lstat(const char* path, struct stat* info) = 0;
  virtual int fstat(int fd, struct stat* info) = 0;
  virtual ssize_t write(int fd, const void* buffer, std::size_t count) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int close(int fd) = 0;
};

// The real calls.
TraceSystem& libcTraceSystem();

}  // namespace ppiterm
