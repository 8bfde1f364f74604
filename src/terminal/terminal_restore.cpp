#include "terminal/terminal_restore.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "signals/signal_table.h"
#include "util/descriptor_io.h"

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
int terminalFd = -1;
termios previousModes{};

// The longest the bytes may take to go out: a terminal that does not read
// (a stopped terminal program, a pseudo-terminal nobody reads) cannot hold
// the end of the program up.
constexpr long kPatienceNanoseconds = 1'000'000'000;

long long nanosecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Writes without ever blocking in write(): the descriptor is made
// non-blocking for the time of the restore (it is shared with the shell, so
// its flags are put back), and poll() waits for room, all within the
// patience. What does not go out by then is given up, as what a terminal that
// has gone away (EIO) does not take.
void writeWithinPatience(int fd, std::string_view bytes) noexcept {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const long long deadline = nanosecondsNow() + kPatienceNanoseconds;
  writeAll(fd, bytes, [fd, deadline]() noexcept {
    const long long left = deadline - nanosecondsNow();
    if (left <= 0) return false;
    pollfd wait{fd, POLLOUT, 0};
    poll(&wait, 1, static_cast<int>(left / 1'000'000) + 1);
    return true;
  });
  if (!(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags);
}

}  // namespace

void registerTerminal(int fd, const termios& previous, std::string_view resetBytes) {
  registered = 0;
  terminalFd = fd;
  previousModes = previous;
  restored = 0;
  setResetBytes(resetBytes);
  registered = 1;
  signals::onLeaving(signals::Leaving::kTerminal, &restoreNow);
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
  writeWithinPatience(terminalFd, std::string_view(buffer.bytes, buffer.length));
  errno = savedErrno;
}

}  // namespace ppiterm::terminal_restore
