#pragma once

#include <termios.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "terminal/key_decoder.h"
#include "terminal/screen_output.h"

namespace ppiterm {

// No terminal that the program can drive (standard output no terminal, TERM
// unset, unknown or without cursor addressing). what() is a German message for the operator, in
// UTF-8.
class TerminalUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The terminal set up for the program, and the way back. The description
// comes from terminfo (console/terminfo.h); the modes are the program's own:
// raw keys (Ctrl+C, Ctrl+Z and Ctrl+\ raise no signal), no echo, and XON/XOFF
// flow control only where the terminal's entry asks for it (xon). The keypad
// is switched to application mode (smkx) with the first update. The program
// stays on the terminal's normal screen, so that its last screen remains
// visible after the end. At the end the modes from before and the end bytes
// (normal colours and cursor, the terminal's own cursor shape, the keypad
// off, the cursor below the screen) go out once, through the same restore
// that a signal runs (console/terminal_restore.h). Where the locale's
// character set lacks the German letters, a notice on standard error after
// the end says so.
class TerminalSession {
 public:
  // Throws TerminalUnavailable.
  static std::unique_ptr<TerminalSession> open();
  // The refusals of open(), each on its own: standard output is no terminal;
  // TERM names no description with cursor addressing (this loads the
  // description, from files the environment may name).
  static void checkOutput();
  static void checkDescription();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Where keys are read from.
  int input() const;
  const TerminalCapabilities& capabilities() const { return capabilities_; }
  // The glyphs in the character set of the environment's locale.
  const GlyphEncoding& glyphs() const { return glyphs_; }

  // Writes to the terminal in one write, after what is still to be sent
  // first (the keypad switch); once a write has failed (the terminal has
  // gone away; SIGPIPE is ignored) nothing more is written and lost() is true.
  void write(std::string_view bytes);
  bool lost() const { return lost_; }
  void ringBell();

  // After a stop from outside (SIGSTOP, then SIGCONT) the shell has had the
  // terminal: the program's modes are set again, and the keypad switch goes
  // out with the next write.
  void resume();

  // Where the cursor goes at the end (window line, column 1), and whether a
  // line feed follows there. Kept up to date for a signal at any moment.
  void setEnd(int line, bool lineFeed);

  // The terminal's answers to the start-up queries: where it reports its
  // cursor shape (DECRQSS for DECSCUSR, asked for with the first write where
  // the terminal sets shapes through Ss, is no window of GNU screen and
  // standard input is the same terminal), the end gives that shape back
  // instead of the terminal's default. The device
  // attributes (DA1), asked for right after, fence the answers: once they
  // have come, no answer is outstanding.
  void noteReport(const KeyDecoder::Decoded& report);
  bool answersOutstanding() const { return answersOutstanding_; }

  // Puts the terminal back; idempotent, the destructor calls it.
  void close();

 private:
  TerminalSession() = default;
  std::string endBytes() const;
  void updateResetBytes();
  void registerEnd();
  void applyModes();

  TerminalCapabilities capabilities_;
  GlyphEncoding glyphs_;
  termios previous_{};
  termios program_{};
  bool modesSaved_ = false;
  bool lost_ = false;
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
