#include "user_memory.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace ppdev_model {
namespace {

// The kernel checks an address when a system call reads or writes it: a
// pipe lets the model have the kernel do that check for it.
int pipeFds[2] = {-1, -1};

bool havePipe() {
  if (pipeFds[0] >= 0) return true;
  return syscall(SYS_pipe2, pipeFds, O_CLOEXEC | O_NONBLOCK) == 0;
}

void drain(std::size_t count) {
  char scratch[256];
  while (count > 0) {
    const std::size_t part = count < sizeof scratch ? count : sizeof scratch;
    const ssize_t got = syscall(SYS_read, pipeFds[0], scratch, part);
    if (got <= 0) return;
    count -= static_cast<std::size_t>(got);
  }
}

// Moves `count` bytes from `from` through the pipe to `to`; false if the
// kernel refused either address.
bool move(void* to, const void* from, std::size_t count) {
  if (count == 0) return true;
  if (!havePipe()) return false;
  const ssize_t in = syscall(SYS_write, pipeFds[1], from, count);
  if (in <= 0) return false;
  const ssize_t out = syscall(SYS_read, pipeFds[0], to, static_cast<std::size_t>(in));
  const std::size_t moved = out > 0 ? static_cast<std::size_t>(out) : 0;
  drain(static_cast<std::size_t>(in) - moved);
  return static_cast<std::size_t>(in) == count && moved == count;
}

}  // namespace

bool copyFromUser(void* to, const void* from, std::size_t count) {
  return move(to, from, count);
}

bool copyToUser(void* to, const void* from, std::size_t count) {
  return move(to, from, count);
}

}  // namespace ppdev_model
