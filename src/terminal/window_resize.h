#pragma once

// The window's size and its changes: the size from the terminal itself
// (TIOCGWINSZ; LINES and COLUMNS in the environment play no part), a change
// noted by a SIGWINCH handler that writes one byte into a pipe, so that a
// wait for keys that polls the pipe too ends at once, even where the signal
// comes just before the wait begins.
namespace ppiterm::window_resize {

struct Size {
  int lines = 0;
  int columns = 0;
};

// The size of the terminal on `fd`; 0x0 where it cannot tell.
Size sizeOf(int fd);

}  // namespace ppiterm::window_resize
