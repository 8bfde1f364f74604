#include "console/window_resize.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ppiterm::window_resize {
namespace {

int pipeFds[2] = {-1, -1};
volatile sig_atomic_t changed = 0;

void onResize(int) {
  const int savedErrno = errno;
  changed = 1;
  if (pipeFds[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

Size sizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

int watch() {
  if (pipeFds[0] >= 0) return pipeFds[0];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) pipeFds[0] = pipeFds[1] = -1;
  struct sigaction action {};
  action.sa_handler = onResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  return pipeFds[0];
}

bool takeChanged() {
  if (!changed) return false;
  changed = 0;
  char bytes[64];
  while (pipeFds[0] >= 0 && ::read(pipeFds[0], bytes, sizeof bytes) > 0) {
  }
  return true;
}

}  // namespace ppiterm::window_resize
