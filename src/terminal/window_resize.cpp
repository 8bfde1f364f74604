#include "terminal/window_resize.h"

#include <sys/ioctl.h>

namespace ppiterm::window_resize {

Size sizeOf(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col};
}

}  // namespace ppiterm::window_resize
