#pragma once

#include <functional>
#include <optional>
#include <string>

#include "terminal/key_decoder.h"

namespace ppiterm {

// The keys from the terminal: the input's bytes, read with read() when
// poll() says they have come, straight into KeyDecoder, which makes key
// texts of them.
class TerminalKeys {
 public:
  // What reading keys needs of the rest of the terminal.
  struct Hooks {
    std::function<void()> resized;       // the window's size may have changed
    std::function<void()> continued;     // a SIGCONT has come after a stop
    std::function<bool()> screenHidden;  // the notice hides the screen
    std::function<void()> keyDropped;    // a key came while it was hidden
    // The terminal answered a query (KeyDecoder::Report).
    std::function<void(const KeyDecoder::Decoded&)> reported;
  };

  // `input` is read. Typed characters come in `codeset`, the locale's
  // character set (KeyDecoder).
  TerminalKeys(int input, Hooks hooks, const std::string& codeset = "UTF-8");

  // Binds this terminal's own key sequences: the keys of its terminfo entry.
  void bindTerminalKeys();

  // The next key whose bytes have come; nothing while none has (or only the
  // start of a key whose rest may still come and `mayWait` is false). While
  // the screen is hidden behind the notice, keys are not given to the
  // screens: an operator typing blind must not change the board. Each one is
  // dropped (keyDropped).
  std::optional<std::string> next(bool mayWait);

  // Reads what has come, waiting at most `timeoutMs` (-1: as long as it
  // takes, blocked in poll() without using the processor; a resize or a
  // continue is acted on and the wait goes on; another signal ends it early).
  // Returns whether bytes came.
  bool fetch(int timeoutMs);

  // Whether the input has ended: the end of a pipe or file, a hang-up, or a
  // descriptor that cannot be read.
  bool inputAtEnd() const { return atEnd_; }

  // Drops every key typed so far.
  void discard();

  // At the end: reads and drops input until `answered` holds, for at most
  // `timeoutMs`, so that the terminal's answers to the start-up queries do not
  // reach the shell after the program.
  void drainUntil(const std::function<bool()>& answered, int timeoutMs);

 private:
  // Acts on a resize or a continue that has come.
  void actOnSignals();

  int input_;
  Hooks hooks_;
  KeyDecoder decoder_;
  std::string pending_;
  // How many of the first bytes in `pending_` came while the screen was hidden.
  std::size_t hiddenBytes_ = 0;
  // Inside a sequence too long to be read as one: dropped up to its end.
  KeyDecoder::Unfinished inside_ = KeyDecoder::Unfinished::kNone;
  bool atEnd_ = false;
};

}  // namespace ppiterm
