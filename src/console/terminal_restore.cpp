#include "console/terminal_restore.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace ppiterm::terminal_restore {
namespace {

struct ResetBytes {
  char bytes[kMaxResetBytes];
  std::size_t length = 0;
};

// Two buffers: the main program fills the one not in use and then switches,
// so a handler never sees a half-written string.
ResetBytes buffers[2];
volatile sig_atomic_t activeBuffer = 0;
volatile sig_atomic_t registered = 0;
volatile sig_atomic_t restored = 0;
volatile sig_atomic_t continued = 0;
int terminalFd = -1;
termios previousModes{};

void writeAll(int fd, const char* bytes, std::size_t length) {
  // Bounded: a terminal that has gone away fails at once (EIO); only
  // interrupted writes are tried again, a few times.
  for (int attempts = 0; length > 0 && attempts < 16; ++attempts) {
    ssize_t written = ::write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      return;
    }
  }
}

}  // namespace

void noteContinued() noexcept {
  continued = 1;
}

bool takeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void registerTerminal(int fd, const termios& previous, std::string_view resetBytes) {
  registered = 0;
  terminalFd = fd;
  previousModes = previous;
  restored = 0;
  setResetBytes(resetBytes);
  registered = 1;
}

void setResetBytes(std::string_view bytes) {
  int next = 1 - activeBuffer;
  ResetBytes& buffer = buffers[next];
  buffer.length = std::min(bytes.size(), kMaxResetBytes);
  std::memcpy(buffer.bytes, bytes.data(), buffer.length);
  activeBuffer = next;
}

void unregisterTerminal() {
  registered = 0;
}

void restoreNow() noexcept {
  if (!registered || restored) return;
  restored = 1;
  int savedErrno = errno;
  tcsetattr(terminalFd, TCSANOW, &previousModes);
  const ResetBytes& buffer = buffers[activeBuffer];
  writeAll(terminalFd, buffer.bytes, buffer.length);
  errno = savedErrno;
}

}  // namespace ppiterm::terminal_restore
