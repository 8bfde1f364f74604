#include "console/ncurses_terminal.h"

#include <unistd.h>

#include "console/screen_output.h"
#include "console/terminal_keys.h"
#include "console/terminal_restore.h"
#include "console/terminal_session.h"
#include "console/window_layout.h"

namespace ppiterm {

// The four concerns, each with its own state: the session (set-up and the
// way back), the window's layout, the output and the keys.
struct NcursesTerminal::Parts {
  explicit Parts(std::unique_ptr<TerminalSession> opened)
      : session(std::move(opened)),
        output(session->capabilities()),
        keys(session->input(), {[this] { show(); }, [this] { return !layout.fits(); },
                                [this] { session->ringBell(); }}) {}

  // Shows the latest screen for the window's size now, or the notice where
  // the window is too small: one update, one write.
  void show();
  // After a stop from outside: modes again, and the whole screen repainted.
  void resume();

  std::unique_ptr<TerminalSession> session;
  WindowLayout layout;
  ScreenOutput output;
  TerminalKeys keys;
  Screen latest;
  bool haveLatest = false;
  bool noticeShown = false;
  bool ended = false;  // the input has ended for good
};

void NcursesTerminal::Parts::show() {
  if (session->lost()) return;
  int lines = 0;
  int columns = 0;
  getmaxyx(stdscr, lines, columns);
  if (layout.follow(lines, columns)) noticeShown = false;
  std::string bytes;
  if (!layout.fits()) {
    if (!noticeShown) output.showNotice(layout.noticeLines(), lines, columns, bytes);
    noticeShown = true;
  } else if (haveLatest) {
    output.update(latest, layout.placementOf(latest), bytes);
  }
  const WindowLayout::EndPosition end = layout.endPosition(haveLatest ? &latest : nullptr);
  session->setEnd(end.line, end.lineFeed);
  session->write(bytes);
}

void NcursesTerminal::Parts::resume() {
  session->resume();
  output.forget();
  noticeShown = false;
  show();
}

NcursesTerminal::NcursesTerminal(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

NcursesTerminal::~NcursesTerminal() {
  close();
}

std::unique_ptr<NcursesTerminal> NcursesTerminal::open() {
  auto parts = std::make_unique<Parts>(TerminalSession::open());
  parts->keys.bindTerminalKeys();
  parts->show();  // the layout and the end position; nothing to draw yet
  return std::unique_ptr<NcursesTerminal>(new NcursesTerminal(std::move(parts)));
}

void NcursesTerminal::present(const Screen& screen) {
  Parts& p = *parts_;
  if (closed_ || p.session->lost()) return;
  if (terminal_restore::takeContinued()) p.resume();
  p.latest = screen;
  p.haveLatest = true;
  p.show();
}

std::string NcursesTerminal::readKey(bool wait) {
  Parts& p = *parts_;
  for (;;) {
    if (closed_ || p.session->lost() || p.ended) {
      if (wait || p.session->lost()) throw InputEnded();
      return "";
    }
    if (terminal_restore::takeContinued()) p.resume();
    if (std::optional<std::string> key = p.keys.next(wait)) return *key;
    if (!wait) {
      if (!p.keys.fetch(0)) return "";
      continue;
    }
    if (!p.keys.fetch(-1) && p.keys.inputAtEnd()) p.ended = true;
  }
}

void NcursesTerminal::bell() {
  if (!closed_) parts_->session->ringBell();
}

void NcursesTerminal::discardTypeahead() {
  if (!closed_) parts_->keys.discard();
}

bool NcursesTerminal::interactive() const {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void NcursesTerminal::close() {
  if (!parts_ || closed_) return;
  closed_ = true;
  parts_->session->close();
}

}  // namespace ppiterm
