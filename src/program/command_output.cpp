#include "program/command_output.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "process/messages.h"
#include "signals/signal_table.h"
#include "signals/signal_waits.h"
#include "util/descriptor_io.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

// After an ending signal, what `fd` takes without a wait is still written
// (the lines of the commands that ran), the descriptor non-blocking
// meanwhile: -1 when some is left, else as writeWaiting.
int writeWhatFits(int fd, std::string_view text) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return -1;
  errno = 0;
  int result = writeAll(fd, text) ? 0 : errno != 0 ? errno : EIO;
  if (result == EAGAIN || result == EWOULDBLOCK) result = -1;
  ::fcntl(fd, F_SETFL, flags);
  return result;
}

// How a write of all of `text` to `fd` ended: 0 when done, -1 when an ending
// signal came and the output did not take the rest at once, else the errno
// that failed it. Each write waits for the reader first, so that a signal
// ends the wait for one that does not read.
int writeWaiting(int fd, std::string_view text) {
  while (!text.empty()) {
    if (!signals::waitReady(fd, POLLOUT)) return writeWhatFits(fd, text);
    // At most PIPE_BUF at a time: a pipe that poll() calls writable takes
    // that much without blocking.
    ssize_t written = ::write(fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

CommandStep CommandOutput::line(std::string_view text) {
  if (ended_) return ended_;
  pending_.append(text).push_back('\n');
  return pending_.size() >= kBlockSize ? flush() : kGoOn;
}

CommandStep CommandOutput::part(std::string_view text) {
  if (ended_) return ended_;
  pending_.append(text);
  return pending_.size() >= kBlockSize ? flush() : kGoOn;
}

CommandStep CommandOutput::flush() {
  if (ended_) return ended_;
  const int result = writeWaiting(fd_, pending_);
  pending_.clear();
  if (result == 0) return kGoOn;
  // A reader that does not read cannot hold the end up.
  if (result < 0) return ended_ = kStatusSignalBase + signals::noted();
  // A reader that has had enough (`| head`) ends the run as done.
  if (result == EPIPE) return ended_ = kStatusDone;
  reportError("Die Ausgabe lässt sich nicht schreiben: " + systemErrorText(result));
  return ended_ = kStatusNoPort;
}

}  // namespace ppiterm
