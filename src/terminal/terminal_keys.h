#pragma once

#include <optional>
#include <string>

#include "terminal/key_decoder.h"

namespace ppiterm {

// The keys from the terminal: the input's bytes, read once the wait for them
// (signals::waitFor: blocked in ppoll(), never a busy loop) says they have
// come, cut into key texts and the terminal's answers by KeyDecoder.
class TerminalKeys {
 public:
  // Typed characters come in `codeset`, the locale's character set.
  explicit TerminalKeys(int input, const std::string& codeset = "UTF-8");

  // Binds the keys of this terminal's terminfo entry.
  void bindTerminalKeys();

  // A key or an answer of the terminal whose bytes have come, and whether any
  // of its bytes came while the screen was hidden (hideWhatCame()).
  struct Read {
    KeyDecoder::Decoded decoded;
    bool hidden = false;
  };
  // The next one; nothing while none has come (or only the start of one whose
  // rest may still come and `mayWait` is false; with `mayWait` the rest is
  // waited for a moment). Bytes that make no key and no answer are skipped.
  std::optional<Read> next(bool mayWait);

  // Reads what has come, waiting at most `timeoutMs` (-1: as long as it
  // takes). Whether bytes came; false at once when a signal comes, so that
  // the caller can act on it.
  bool fetch(int timeoutMs);

  // The bytes read so far came while the screen was hidden: the keys they make
  // are to be dropped, even where the screen shows again before they are
  // taken.
  void hideWhatCame() { hiddenBytes_ = pending_.size(); }

  // The end of a pipe or file, a hang-up, or a descriptor that cannot be read.
  bool inputAtEnd() const { return atEnd_; }

  void discard();  // every key typed so far

 private:
  int input_;
  KeyDecoder decoder_;
  std::string pending_;
  std::size_t hiddenBytes_ = 0;  // the first ones of pending_
  // Inside a sequence too long to be read as one: dropped up to its end.
  KeyDecoder::Unfinished inside_ = KeyDecoder::Unfinished::kNone;
  bool atEnd_ = false;
};

}  // namespace ppiterm
