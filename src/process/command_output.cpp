#include "process/command_output.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "process/error_report.h"
#include "process/stop_signals.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

// How a write of all of `text` to `fd` ended: 0 when done, -1 when an ending
// signal came first (the rest is not written), else the errno that failed it.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    if (!stop_signals::waitWritable(fd)) return -1;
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

std::optional<int> CommandOutput::line(std::string_view text) {
  if (ended_) return ended_;
  pending_.append(text).push_back('\n');
  if (pending_.size() >= blockSize_) return flush();
  return std::nullopt;
}

std::optional<int> CommandOutput::flush() {
  if (ended_) return ended_;
  const int result = writeAll(fd_, pending_);
  pending_.clear();
  if (result == 0) return std::nullopt;
  // A reader that does not read cannot hold the end up.
  if (result < 0) return ended_ = kStatusSignalBase + stop_signals::received();
  // A reader that has had enough (`| head`) ends the run as done.
  if (result == EPIPE) return ended_ = kStatusDone;
  reportError("Die Ausgabe lässt sich nicht schreiben: " + systemErrorText(result));
  return ended_ = kStatusNoPort;
}

}  // namespace ppiterm
