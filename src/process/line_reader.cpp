#include "process/line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "signals/signal_waits.h"

namespace ppiterm {

LineReader::Result LineReader::next(std::string& line) {
  for (;;) {
    const std::size_t end = pending_.find('\n', scanned_);
    if (end != pending_.npos) {
      const bool tooLong = skipping_ || end > options_.maxLine;
      if (!tooLong) line.assign(pending_, 0, end);
      pending_.erase(0, end + 1);
      scanned_ = 0;
      skipping_ = false;
      lineEnded_ = true;
      return tooLong ? Result::kTooLong : Result::kLine;
    }
    scanned_ = pending_.size();
    if (pending_.size() > options_.maxLine) {
      pending_.clear();
      scanned_ = 0;
      skipping_ = true;
    }
    if (ended_) {
      if (pending_.empty() && !skipping_) return Result::kEnd;
      const bool tooLong = skipping_;
      if (!tooLong) line = std::move(pending_);
      pending_.clear();
      skipping_ = false;
      lineEnded_ = false;
      return tooLong ? Result::kTooLong : Result::kLine;
    }
    if (options_.waitReadable && !signals::waitReady(fd_, POLLIN)) return Result::kSignal;
    char block[64 * 1024];
    const ssize_t count = ::read(fd_, block, std::min(options_.block, sizeof block));
    if (count < 0 && errno == EINTR) continue;
    // A descriptor set not to block has nothing yet; the wait comes again.
    if (count < 0 && errno == EAGAIN && options_.waitReadable) continue;
    if (count < 0) {
      errorNumber_ = errno;
      return Result::kFailed;
    }
    if (count == 0) ended_ = true;
    pending_.append(block, static_cast<std::size_t>(count));
  }
}

}  // namespace ppiterm
