#include "terminal/window_resize.h"

#include <signal.h>
#include <sys/ioctl.h>

#include "terminal/signal_wake.h"

namespace ppiterm::window_resize {
namespace {

SignalWake resizes;

void onResize(int) {
  resizes.note();
}

}  // namespace

Size sizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

int watch() {
  if (resizes.descriptor() >= 0) return resizes.descriptor();
  const int fd = resizes.watch();
  struct sigaction action {};
  action.sa_handler = onResize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  return fd;
}

bool takeChanged() {
  return resizes.take();
}

}  // namespace ppiterm::window_resize
