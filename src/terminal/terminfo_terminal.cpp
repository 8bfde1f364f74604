#include "terminal/terminfo_terminal.h"

#include <unistd.h>

#include "signals/signal_table.h"
#include "terminal/screen_output.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_restore.h"
#include "terminal/terminal_session.h"
#include "terminal/terminfo.h"
#include "terminal/window_layout.h"
#include "terminal/window_resize.h"

namespace ppiterm {

namespace {

// How long the end waits for the terminal's answers to the start-up queries
// that have not come yet (they come within milliseconds where they come at
// all), so that they do not reach the shell after the program.
constexpr int kAnswersAtTheEndMs = 200;

// The window's size from the terminal; where it tells none (a pseudo-terminal
// whose size was never set), the entry's, else 80x24.
window_resize::Size windowSize() {
  window_resize::Size size = window_resize::sizeOf(STDOUT_FILENO);
  if (size.lines > 0 && size.columns > 0) return size;
  size.lines = terminfo::number("lines");
  size.columns = terminfo::number("cols");
  if (size.lines <= 0) size.lines = 24;
  if (size.columns <= 0) size.columns = kScreenColumns;
  return size;
}

}  // namespace

// The four concerns, each with its own state: the session (set-up and the
// way back), the window's layout, the output and the keys.
struct TerminfoTerminal::Parts {
  explicit Parts(std::unique_ptr<TerminalSession> opened)
      : session(std::move(opened)),
        output(session->capabilities(), session->glyphs()),
        keys(session->input(),
             {[this] {
                window = windowSize();
                show();
              },
              [this] { resume(); }, [this] { return !layout.fits(); },
              [this] { session->ringBell(); },
              [this](const KeyDecoder::Decoded& report) { session->noteReport(report); }},
             session->glyphs().codeset()) {}

  // Shows the latest screen for the window's size now, or the notice where
  // the window is too small: one update, one write.
  void show();
  // After a stop from outside: modes again, and the whole screen repainted.
  void resume();

  std::unique_ptr<TerminalSession> session;
  // As the terminal last reported it: asked at the start and after each
  // resize, not on every update.
  window_resize::Size window;
  WindowLayout layout;
  ScreenOutput output;
  TerminalKeys keys;
  // The screen last presented, drawn again after a resize or a resume.
  const Screen* latest = nullptr;
  std::string bytes;  // an update's output; its room kept for the next
  bool noticeShown = false;
  bool ended = false;  // the input has ended for good
};

void TerminfoTerminal::Parts::show() {
  if (session->lost()) return;
  const auto [lines, columns] = window;
  if (layout.follow(lines, columns)) noticeShown = false;
  bytes.clear();
  if (!layout.fits()) {
    if (!noticeShown) output.showNotice(layout.noticeLines(), lines, columns, bytes);
    noticeShown = true;
  } else if (latest != nullptr) {
    output.update(*latest, layout.placementOf(*latest), bytes);
  }
  const WindowLayout::EndPosition end = layout.endPosition(latest);
  session->setEnd(end.line, end.lineFeed);
  session->write(bytes);
}

void TerminfoTerminal::Parts::resume() {
  session->resume();
  output.forget();
  noticeShown = false;
  show();
}

TerminfoTerminal::TerminfoTerminal(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

TerminfoTerminal::~TerminfoTerminal() {
  close();
}

std::unique_ptr<TerminfoTerminal> TerminfoTerminal::open() {
  auto parts = std::make_unique<Parts>(TerminalSession::open());
  parts->window = windowSize();
  parts->keys.bindTerminalKeys();
  parts->show();  // the layout and the end position; nothing to draw yet
  return std::unique_ptr<TerminfoTerminal>(new TerminfoTerminal(std::move(parts)));
}

void TerminfoTerminal::present(const Screen& screen) {
  Parts& p = *parts_;
  if (closed_ || p.session->lost()) return;
  if (signals::takeContinued()) p.resume();
  p.latest = &screen;
  p.show();
}

std::string TerminfoTerminal::readKey() {
  Parts& p = *parts_;
  for (;;) {
    if (closed_ || p.session->lost() || p.ended) throw InputEnded();
    if (signals::takeContinued()) p.resume();
    if (std::optional<std::string> key = p.keys.next(true)) return *key;
    if (!p.keys.fetch(-1) && p.keys.inputAtEnd()) p.ended = true;
  }
}

void TerminfoTerminal::bell() {
  if (!closed_) parts_->session->ringBell();
}

void TerminfoTerminal::discardTypeahead() {
  if (!closed_) parts_->keys.discard();
}

bool TerminfoTerminal::interactive() const {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void TerminfoTerminal::close() {
  if (!parts_ || closed_) return;
  closed_ = true;
  TerminalSession& session = *parts_->session;
  if (session.answersOutstanding() && !session.lost()) {
    parts_->keys.drainUntil([&session] { return !session.answersOutstanding(); },
                            kAnswersAtTheEndMs);
  }
  session.close();
}

}  // namespace ppiterm
