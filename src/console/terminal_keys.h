#pragma once

#include <curses.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/key_decoder.h"

namespace ppiterm {

// The keys from the terminal: ncurses' events (key codes and the input's
// bytes), read blocking from a pad, since reading from a pad never refreshes
// a window; the screen's output is not ncurses'. KeyDecoder makes key texts
// of them.
class TerminalKeys {
 public:
  // What reading keys needs of the rest of the terminal.
  struct Hooks {
    std::function<void()> resized;       // the window's size has changed
    std::function<bool()> screenHidden;  // the notice hides the screen
    std::function<void()> keyDropped;    // a key came while it was hidden
  };

  TerminalKeys(WINDOW* input, Hooks hooks);

  // Binds the key codes of this terminal: its terminfo keys, and the common
  // sequences it lacks, added with define_key.
  void bindTerminalKeys();

  // The next key whose events have come; nothing while none has (or only the
  // start of a character whose rest may still come and `mayWait` is false).
  // While the screen is hidden behind the notice, keys are not given to the
  // screens: an operator typing blind must not change the board. Each one
  // is dropped (keyDropped).
  std::optional<std::string> next(bool mayWait);

  // Takes the next event from ncurses, waiting at most `timeoutMs` (-1: as
  // long as it takes, blocked in read() without using the processor; a resize
  // or a signal ends the wait early). Returns whether an event came.
  bool fetch(int timeoutMs);

  // Called when a blocking fetch brought nothing: true at the end of a pipe or
  // file, after a hang-up, and for a descriptor that cannot be read; false
  // when a signal cut the wait short.
  bool inputAtEnd() const;

  // Drops every key typed so far.
  void discard();

 private:
  WINDOW* input_;
  Hooks hooks_;
  KeyDecoder decoder_;
  std::vector<KeyEvent> pending_;
  // How many of the first events in `pending_` came while the screen was hidden.
  std::size_t hiddenEvents_ = 0;
};

}  // namespace ppiterm
