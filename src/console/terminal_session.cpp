#include "console/terminal_session.h"

#include <errno.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "console/curses_signals.h"
#include "console/terminal_restore.h"

namespace ppiterm {
namespace {

constexpr const char* kNoTerminal =
    "Kein benutzbares Terminal: TERM ist nicht gesetzt oder unbekannt. Starten Sie ppiterm in "
    "einem Terminal (xterm, tmux, Linux-Konsole) mit gesetztem TERM.";
constexpr const char* kNoCursorAddressing =
    "Kein benutzbares Terminal: dieses Terminal (TERM) kann den Cursor nicht frei setzen. "
    "Starten Sie ppiterm in einem Terminal (xterm, tmux, Linux-Konsole) mit passendem TERM.";

// DECSCUSR 0: the terminal's own default cursor shape, the one the user configured.
constexpr int kTerminalDefaultShape = 0;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// Only the character type comes from the environment: ncursesw needs it for
// wide characters, and the other categories stay "C" so that no number or
// message of the program depends on the operator's locale.
void useUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
  }
}

// The program draws on the terminal's normal screen, so that its last screen
// stays visible after the end, with the shell's prompt below it. But
// newterm() queues the switch to the alternate screen (smcup) at once, and
// emptying the terminfo strings afterwards does not take it back. Since the
// screen output is the program's own and endwin() is never called, nothing
// sends smcup or rmcup again: the switch already queued goes out with the
// keypad switch (or with curs_set, which sends whatever is still queued), and
// the switch back follows at once.
void stayOnNormalScreen() {
  curs_set(1);
  const std::string leave = terminfoText("rmcup");
  if (!leave.empty()) writeAll(STDOUT_FILENO, leave);
}

}  // namespace

std::unique_ptr<TerminalSession> TerminalSession::open() {
  useUtf8Locale();
  const CursesSignalsKept signalsKept;
  termios previous{};
  const bool haveModes = tcgetattr(STDOUT_FILENO, &previous) == 0;
  std::fflush(stdout);

  set_escdelay(25);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) throw TerminalUnavailable(kNoTerminal);
  set_term(screen);
  if (terminfoText("cup").empty()) {
    endwin();
    delscreen(screen);
    throw TerminalUnavailable(kNoCursorAddressing);
  }

  std::unique_ptr<TerminalSession> session(new TerminalSession);
  session->screen_ = screen;
  session->input_ = newpad(1, 1);
  // No meta(): its smm makes xterm send Alt+key as the key with the eighth
  // bit set instead of Esc and the key. raw() already passes all eight bits.
  raw();
  noecho();
  nonl();
  keypad(session->input_, TRUE);
  stayOnNormalScreen();

  session->capabilities_ = TerminalCapabilities::fromTerminfo();
  const std::string& setShape = session->capabilities_.setCursorShape;
  session->keypadOn_ = terminfoText("smkx");
  session->bell_ = terminfoText("bel");
  if (session->bell_.empty()) session->bell_ = "\a";
  session->resetBytes_ = terminfoText("sgr0") + terminfoText("op") + terminfoText("cnorm") +
                         (setShape.empty() ? "" : tiparm(setShape.c_str(), kTerminalDefaultShape)) +
                         terminfoText("rmkx");
  if (haveModes) {
    session->endRegistered_ = session->endBytes();
    terminal_restore::registerTerminal(STDOUT_FILENO, previous, session->endRegistered_);
    session->modesSaved_ = true;
  }
  return session;
}

TerminalSession::~TerminalSession() {
  close();
}

void TerminalSession::write(std::string_view bytes) {
  if (!lost_ && !closed_ && !bytes.empty() && !writeAll(STDOUT_FILENO, bytes)) lost_ = true;
}

void TerminalSession::ringBell() {
  write(bell_);
}

void TerminalSession::resume() {
  reset_prog_mode();
  write(keypadOn_);
}

std::string TerminalSession::endBytes() const {
  std::string bytes = resetBytes_;
  if (endLine_ >= 0) bytes += tiparm(capabilities_.cursorAddress.c_str(), endLine_, 0);
  if (endLineFeed_) bytes += "\r\n";
  return bytes;
}

void TerminalSession::setEnd(int line, bool lineFeed) {
  endLine_ = line;
  endLineFeed_ = lineFeed;
  std::string bytes = endBytes();
  if (bytes == endRegistered_) return;
  terminal_restore::setResetBytes(bytes);
  endRegistered_ = std::move(bytes);
}

void TerminalSession::close() {
  if (closed_) return;
  closed_ = true;
  if (modesSaved_) {
    terminal_restore::restoreNow();
  } else {
    endwin();
    if (!lost_) writeAll(STDOUT_FILENO, endBytes());
  }
  terminal_restore::unregisterTerminal();
  delwin(input_);
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace ppiterm
