#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "console/terminal.h"
#include "terminal/terminal_session.h"

namespace ppiterm {

// The real terminal on standard input and output, described by terminfo:
// the program's own modes, output and key decoding (console/terminal_session.h,
// console/screen_output.h, console/terminal_keys.h).
//
// The 80x25 screen is drawn centred in the window, each CP437 byte as its
// Unicode character, the PC colours by name (16 colours where the terminal has
// them, else the 8 base colours with bold for the bright foregrounds). An
// 80x24 window shows rows 1-24 while row 25 is blank, else rows 2-25. A
// smaller window shows a short notice instead until it is large enough;
// meanwhile every key rings the bell and is dropped, so that nothing acts on
// a hidden screen. The program stays on the terminal's normal screen (no
// alternate screen), so the last screen remains visible after the end, with
// the shell prompt below it. After a stop from outside and SIGCONT the modes
// are set again and the whole screen is repainted. The window's size comes
// from the terminal (TIOCGWINSZ), its changes from SIGWINCH.
//
// Keys come in raw mode: Ctrl+C, Ctrl+Z and Ctrl+\ are ordinary keys and raise
// no signal. See console/key_decoder.h for the mapping to key texts.
//
// When the input ends (keys piped in and the pipe drained, a file read to its
// end, the terminal hung up), a blocking read throws InputEnded, while a
// non-blocking one returns "". When a write to the terminal fails (it has
// gone away; SIGPIPE is ignored), drawing stops and every key read throws
// InputEnded. Either way the program ends the orderly way, with status 0.
class TerminfoTerminal : public Terminal {
 public:
  // Sets up the terminal on stdin/stdout and registers the signal-time restore
  // (console/terminal_restore.h). Draws nothing; the first present() does.
  // Throws TerminalUnavailable.
  static std::unique_ptr<TerminfoTerminal> open();

  ~TerminfoTerminal() override;
  TerminfoTerminal(const TerminfoTerminal&) = delete;
  TerminfoTerminal& operator=(const TerminfoTerminal&) = delete;

  void present(const Screen& screen) override;
  std::string readKey() override;
  void bell() override;
  void discardTypeahead() override;
  bool interactive() const override;

  // Leaves the last screen on the terminal, puts the cursor at column 1 of the
  // line below the screen, and restores the input mode, colours and cursor
  // visibility; the cursor shape goes back to the one it had at the start
  // where the terminal reported it, else to the terminal's own. Idempotent; the
  // destructor calls it. Afterwards present() and bell() do nothing and readKey() throws
  // InputEnded.
  void close();

 private:
  struct Parts;
  explicit TerminfoTerminal(std::unique_ptr<Parts> parts);

  std::unique_ptr<Parts> parts_;
  bool closed_ = false;
};

}  // namespace ppiterm
