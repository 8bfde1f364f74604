#pragma once

#include <termios.h>
#include <unistd.h>

// Standard input in raw mode for the lifetime of the object, if it is a
// terminal; the modes it had are set again at the end.
class RawMode {
 public:
  RawMode() : terminal_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
    if (!terminal_) return;
    termios raw = saved_;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawMode() {
    if (terminal_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

 private:
  termios saved_{};
  bool terminal_;
};
