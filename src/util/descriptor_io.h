#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

// A descriptor read to its end, and written all of a buffer.
namespace ppiterm {

struct ReadToEnd {
  std::string text;
  int errorNumber = 0;  // of the read that failed, 0 when none did
};

// Reads `fd` to its end, or until the text holds more than `limit` bytes,
// so that an endless or huge file cannot fill the memory; a caller tells the
// second case by text.size() > limit. A read cut by a signal is repeated.
ReadToEnd readToEnd(int fd, std::size_t limit);

// All of `bytes` to `fd`, writing again after a short write. A write that
// wrote nothing because a signal cut it (EINTR) or because the descriptor
// would block (EAGAIN) asks `goOn()` whether to try again: it may wait for
// room (poll) or look at a deadline or a noted signal, and returns false to
// give up. False when a write fails, writes nothing or `goOn()` gives up;
// errno says why. Async-signal-safe where `goOn` is.
template <typename GoOn>
bool writeAll(int fd, std::string_view bytes, GoOn&& goOn) noexcept(noexcept(goOn())) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0 || (errno != EINTR && errno != EAGAIN) || !goOn()) {
      return false;
    }
  }
  return true;
}

// The same, trying again after an interrupted write, not after EAGAIN.
inline bool writeAll(int fd, std::string_view bytes) noexcept {
  return writeAll(fd, bytes, []() noexcept { return errno == EINTR; });
}

}  // namespace ppiterm
