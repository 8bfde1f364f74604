#include "terminal/terminal_keys.h"

#include <errno.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "signals/signal_waits.h"
#include "terminal/terminfo.h"

namespace ppiterm {
namespace {

// Most bytes read ahead into our own queue at once: room for the longest
// sequence read as one, and more.
constexpr std::size_t kMaxPending = 2 * KeyDecoder::kLongestSequence;
// How long the rest of a key may take after its first byte: an escape
// sequence comes in one piece from a terminal, so the Escape key alone is
// known after a short wait; a character's bytes on a slow serial line (a byte
// lasts about 1 ms at 9,600 baud) get longer.
constexpr int kRestOfSequenceMs = 25;
constexpr int kRestOfCharacterMs = 50;

}  // namespace

TerminalKeys::TerminalKeys(int input, const std::string& codeset)
    : input_(input), decoder_(codeset) {}

void TerminalKeys::bindTerminalKeys() {
  for (const NamedKey& key : terminfoKeys()) {
    const std::string sequence = terminfo::text(key.capability.c_str());
    if (!sequence.empty()) decoder_.bindTerminfoKey(sequence, key);
  }
}

bool TerminalKeys::fetch(int timeoutMs) {
  if (atEnd_) return false;
  std::optional<signals::Clock::time_point> until;
  if (timeoutMs >= 0) until = signals::Clock::now() + std::chrono::milliseconds(timeoutMs);
  switch (signals::waitFor(input_, POLLIN, until)) {
    case signals::Woken::kReady:
      break;
    case signals::Woken::kFailed:
      atEnd_ = true;
      return false;
    case signals::Woken::kSignal:
    case signals::Woken::kTimeOut:
      return false;
  }
  char bytes[kMaxPending];
  const std::size_t room =
      std::max<std::size_t>(1, kMaxPending - std::min(kMaxPending, pending_.size()));
  const ssize_t got = ::read(input_, bytes, room);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got <= 0) {
    atEnd_ = true;
    return false;
  }
  pending_.append(bytes, static_cast<std::size_t>(got));
  return true;
}

std::optional<TerminalKeys::Read> TerminalKeys::next(bool mayWait) {
  while (!pending_.empty()) {
    KeyDecoder::Decoded decoded = decoder_.decode(pending_, !atEnd_, inside_);
    if (decoded.used == 0) {
      if (!mayWait) return std::nullopt;
      // The rest of the key, for a moment, whatever signal comes meanwhile.
      const int wait = pending_[0] == '\x1b' ? kRestOfSequenceMs : kRestOfCharacterMs;
      const auto until = signals::Clock::now() + std::chrono::milliseconds(wait);
      bool came = false;
      while (!came && !atEnd_ && signals::Clock::now() < until) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - signals::Clock::now());
        came = fetch(static_cast<int>(left.count()));
      }
      if (came) continue;
      decoded = decoder_.decode(pending_, false, inside_);
    }
    inside_ = decoded.unfinished;
    const bool hidden = hiddenBytes_ > 0;
    hiddenBytes_ -= std::min(hiddenBytes_, decoded.used);
    pending_.erase(0, decoded.used);
    // A key without a key text and no answer: take the next one.
    if (!decoded.key.empty() || decoded.report != KeyDecoder::Report::kNone) {
      return Read{std::move(decoded), hidden};
    }
  }
  return std::nullopt;
}

void TerminalKeys::discard() {
  ::tcflush(input_, TCIFLUSH);
  pending_.clear();
  hiddenBytes_ = 0;
  inside_ = KeyDecoder::Unfinished::kNone;
}

}  // namespace ppiterm
