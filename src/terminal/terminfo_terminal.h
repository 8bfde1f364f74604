#pragma once

#include <termios.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_output.h"
#include "terminal/terminal_keys.h"
#include "terminal/window_layout.h"

namespace ppiterm {

// No terminal that the program can drive (standard output no terminal, TERM
// unset, unknown or without cursor addressing). what() is a German message
// for the operator, in UTF-8.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The real terminal on standard input and output, described by terminfo, and
// its one owner (as tmux's struct tty): the modes and the way back, the keys,
// the output and the window's size.
//
// Modes: raw keys (Ctrl+C, Ctrl+Z and Ctrl+\ raise no signal), no echo, no
// output processing, XON/XOFF only where the entry asks for it (xon); the
// keypad in application mode (smkx) from the first update. The program stays
// on the normal screen, so that its last screen remains visible above the
// shell's prompt. At the end the modes from before and the end bytes (normal
// colours and cursor, the start-up cursor shape, the keypad off, the cursor
// below the screen) go out once, through the restore a signal runs too
// (terminal/terminal_restore.h); where the locale's character set lacks the
// German letters, a notice on standard error says so.
//
// Output: the 80x25 screen through ScreenOutput, placed by WindowLayout: an
// 80x24 window shows rows 1-24 while row 25 is blank, else rows 2-25; a
// smaller one a notice instead, and meanwhile every key rings the bell and is
// dropped, so that nothing acts on a hidden screen. After a stop from outside
// and SIGCONT the modes are set again and the whole screen is repainted; after
// SIGWINCH the size is asked for again (TIOCGWINSZ; LINES and COLUMNS play no
// part) and the screen laid out anew.
//
// Keys: terminal/terminal_keys.h and terminal/key_decoder.h. When the input
// ends (a pipe drained, a file read to its end, a hang-up) or a write fails
// (the terminal has gone away; SIGPIPE is ignored), drawing stops and
// readKey() throws InputEnded: the program ends the orderly way, status 0.
class TerminfoTerminal : public Terminal {
 public:
  // Sets up the terminal on stdin/stdout and registers the signal-time
  // restore; draws nothing. Throws TerminalUnavailable.
  static std::unique_ptr<TerminfoTerminal> open();
  // The refusals of open(), each on its own: standard output is no terminal;
  // TERM names no description with cursor addressing (this loads the
  // description, from files the environment may name).
  static void checkOutput();
  static void checkDescription();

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
  // where the terminal reported it, else to the terminal's own. Before that it
  // waits a moment for the terminal's answers to the start-up queries, so
  // that they do not reach the shell after the program. Idempotent; the
  // destructor calls it. Afterwards present() and bell() do nothing and
  // readKey() throws InputEnded.
  void close();

 private:
  TerminfoTerminal(const TerminalCapabilities& capabilities, const GlyphEncoding& glyphs);

  // The latest screen, or the notice where the window is too small: one write.
  void show();
  // The one place where the signals' notes are acted on: a continue sets the
  // modes again and repaints, a resize (and the first call) asks for the
  // window's size and lays the screen out anew. Whether it has shown the screen.
  bool actOnSignals();
  // One write, after what waits to go first (the keypad switch, the questions);
  // after a failed one nothing more.
  void write(std::string_view bytes);
  // The cursor shape (DECRQSS) goes back at the end; DA1 fences the answers.
  void noteReport(const KeyDecoder::Decoded& report);
  void updateResetBytes();
  void registerEnd();  // the end bytes of the signal-time restore kept up to date
  std::string endBytes() const;
  void applyModes();

  TerminalCapabilities capabilities_;
  GlyphEncoding glyphs_;
  ScreenOutput output_;
  WindowLayout layout_;
  TerminalKeys keys_;
  // The window as the terminal last reported it (at the start, after a resize).
  int lines_ = 0;
  int columns_ = 0;
  const Screen* latest_ = nullptr;  // drawn again after a resize or a continue
  std::string bytes_;               // an update's output; its room kept for the next
  bool noticeShown_ = false;

  termios previous_{};
  termios program_{};
  bool modesSaved_ = false;
  bool lost_ = false;   // a write has failed
  bool ended_ = false;  // the input has ended for good
  bool closed_ = false;
  std::string keypadOn_;     // smkx
  std::string toSend_;       // goes out before the next write's bytes
  std::string bell_;         // bel
  std::string resetBytes_;   // sgr0 op cnorm, the start-up shape, rmkx, rmacs
  int startShape_ = 0;       // DECSCUSR 0: the terminal's own default
  bool askPending_ = false;  // the questions wait in toSend_
  bool answersOutstanding_ = false;
  int endLine_ = -1;  // -1: the window's size is not known yet
  bool endLineFeed_ = false;
  std::string endRegistered_;
};

}  // namespace ppiterm
