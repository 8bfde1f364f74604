#include "console/terminal_keys.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "console/screen_output.h"

namespace ppiterm {
namespace {

// Codes for the sequences added with define_key; above every code that
// ncurses assigns itself, below the 16-bit limit of its key table.
constexpr int kFirstPrivateKeyCode = 0x7000;
// Most events read ahead into our own queue at once.
constexpr std::size_t kMaxPending = 256;
// How long the rest of a typed character may take after its first byte (a
// byte lasts about 1 ms at 9,600 baud).
constexpr int kRestOfCharacterMs = 50;
constexpr int kEsc = 27;

}  // namespace

TerminalKeys::TerminalKeys(WINDOW* input, Hooks hooks) : input_(input), hooks_(std::move(hooks)) {}

void TerminalKeys::bindTerminalKeys() {
  for (const NamedKey& key : terminfoKeys()) {
    const std::string sequence = terminfoText(key.capability);
    if (sequence.empty()) continue;
    int code = key_defined(sequence.c_str());
    if (code > 0) decoder_.bindTerminfoKey(code, sequence, key);
  }
  int nextCode = kFirstPrivateKeyCode;
  for (const SequenceKey& key : xtermSequences()) {
    int code = key_defined(key.sequence.c_str());
    if (code == 0 && define_key(key.sequence.c_str(), nextCode) == OK) code = nextCode++;
    if (code > 0) decoder_.bind(code, key.text);
  }
}

// An Esc that ncurses could not match with a key sequence comes with whatever
// followed it at once, which ncurses keeps for the next reads: that is taken
// too, so that the decoder sees Alt+key whole. A resize is acted on at once.
bool TerminalKeys::fetch(int timeoutMs) {
  bool got = false;
  for (int wait = timeoutMs; pending_.size() < kMaxPending; wait = 0) {
    wtimeout(input_, wait);
    const int value = wgetch(input_);
    if (value == ERR) break;
    if (value == KEY_RESIZE) {
      hooks_.resized();
      if (!got) continue;
      break;
    }
    got = true;
    pending_.push_back(value >= KEY_MIN ? KeyEvent::code(value)
                                        : KeyEvent::byte(static_cast<std::uint8_t>(value)));
    if (hooks_.screenHidden()) hiddenEvents_ = pending_.size();
    if (value != kEsc && wait == timeoutMs) break;
  }
  return got;
}

std::optional<std::string> TerminalKeys::next(bool mayWait) {
  while (!pending_.empty()) {
    KeyDecoder::Decoded decoded = decoder_.decode(pending_, true);
    if (decoded.used == 0) {
      if (!mayWait) return std::nullopt;
      if (fetch(kRestOfCharacterMs)) continue;
      decoded = decoder_.decode(pending_, false);
    }
    const bool hidden = hiddenEvents_ > 0 || hooks_.screenHidden();
    hiddenEvents_ -= std::min(hiddenEvents_, decoded.used);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(decoded.used));
    if (decoded.key.empty()) continue;  // a key without a key text: take the next one
    if (!hidden) return decoded.key;
    hooks_.keyDropped();
  }
  return std::nullopt;
}

bool TerminalKeys::inputAtEnd() const {
  int waiting = 0;
  if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) return false;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return ::poll(&in, 1, 0) != 0;
}

void TerminalKeys::discard() {
  flushinp();
  pending_.clear();
  hiddenEvents_ = 0;
}

}  // namespace ppiterm
