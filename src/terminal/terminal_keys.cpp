#include "terminal/terminal_keys.h"

#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "signals/signal_table.h"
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

TerminalKeys::TerminalKeys(int input, Hooks hooks, const std::string& codeset)
    : input_(input), hooks_(std::move(hooks)), decoder_(codeset) {}

void TerminalKeys::actOnSignals() {
  if (signals::takeResized()) hooks_.resized();
  if (signals::takeContinued()) hooks_.continued();
}

void TerminalKeys::bindTerminalKeys() {
  for (const NamedKey& key : terminfoKeys()) {
    const std::string sequence = terminfo::text(key.capability);
    if (!sequence.empty()) decoder_.bindTerminfoKey(sequence, key);
  }
}

bool TerminalKeys::fetch(int timeoutMs) {
  if (atEnd_) return false;
  std::optional<signals::Clock::time_point> until;
  if (timeoutMs >= 0) until = signals::Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // A resize or a continue is acted on, and the wait goes on.
    const signals::Woken woken = signals::waitFor(input_, POLLIN, until);
    actOnSignals();
    if (woken == signals::Woken::kSignal) continue;
    if (woken == signals::Woken::kFailed) atEnd_ = true;
    if (woken != signals::Woken::kReady) return false;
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
    if (hooks_.screenHidden()) hiddenBytes_ = pending_.size();
    return true;
  }
}

std::optional<std::string> TerminalKeys::next(bool mayWait) {
  while (!pending_.empty()) {
    KeyDecoder::Decoded decoded = decoder_.decode(pending_, !atEnd_, inside_);
    if (decoded.used == 0) {
      if (!mayWait) return std::nullopt;
      const int wait = pending_[0] == '\x1b' ? kRestOfSequenceMs : kRestOfCharacterMs;
      if (fetch(wait)) continue;
      decoded = decoder_.decode(pending_, false, inside_);
    }
    inside_ = decoded.unfinished;
    if (decoded.report != KeyDecoder::Report::kNone && hooks_.reported) hooks_.reported(decoded);
    const bool hidden = hiddenBytes_ > 0 || hooks_.screenHidden();
    hiddenBytes_ -= std::min(hiddenBytes_, decoded.used);
    pending_.erase(0, decoded.used);
    if (decoded.key.empty()) continue;  // a key without a key text: take the next one
    if (!hidden) return decoded.key;
    hooks_.keyDropped();
  }
  return std::nullopt;
}

void TerminalKeys::drainUntil(const std::function<bool()>& answered, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!answered()) {
    while (!pending_.empty()) {
      const KeyDecoder::Decoded decoded = decoder_.decode(pending_, true, inside_);
      if (decoded.used == 0) break;  // the rest of an answer is still to come
      inside_ = decoded.unfinished;
      if (decoded.report != KeyDecoder::Report::kNone && hooks_.reported) hooks_.reported(decoded);
      pending_.erase(0, decoded.used);
    }
    hiddenBytes_ = 0;
    if (answered() || atEnd_) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    fetch(static_cast<int>(left.count()));
  }
}

void TerminalKeys::discard() {
  ::tcflush(input_, TCIFLUSH);
  pending_.clear();
  hiddenBytes_ = 0;
  inside_ = KeyDecoder::Unfinished::kNone;
}

}  // namespace ppiterm
