#include "terminal/terminfo_terminal.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "signals/signal_table.h"
#include "terminal/terminal_restore.h"
#include "terminal/terminfo.h"
#include "util/descriptor_io.h"
#include "util/text_layout.h"

namespace ppiterm {
namespace {

constexpr const char* kNoTerminal =
    "Kein benutzbares Terminal: TERM ist nicht gesetzt oder unbekannt. Starten Sie ppiterm in "
    "einem Terminal (xterm, tmux, Linux-Konsole) mit gesetztem TERM.";
constexpr const char* kNoCursorAddressing =
    "Kein benutzbares Terminal: Dieses Terminal (TERM) kann den Cursor nicht frei setzen. "
    "Starten Sie ppiterm in einem Terminal (xterm, tmux, Linux-Konsole) mit passendem TERM.";

constexpr const char* kOutputNoTerminal =
    "Die Standardausgabe ist kein Terminal: Die Bildschirme von ppiterm brauchen ein Terminal. "
    "Starten Sie ppiterm ohne Umleitung der Ausgabe; f\u00fcr Skripte gibt es die Befehle "
    "(ppiterm --help).";

// ASCII alone, since the character set it speaks of lacks the rest.
constexpr std::string_view kNoGermanLetters =
    "ppiterm: Hinweis: Der Zeichensatz der Locale hat keine Umlaute; sie erschienen als "
    "\"?\". Mit einer UTF-8- oder Latin-1-Locale (etwa LANG=de_DE.UTF-8) erscheinen sie "
    "richtig.\n";

// DECRQSS for DECSCUSR (the cursor shape), then DA1 (the device attributes),
// which every terminal answers, as the fence behind it.
constexpr std::string_view kAskCursorShape = "\x1bP$q q\x1b\\\x1b[c";

// How long the end waits for answers still to come (they come within
// milliseconds where they come at all), so that they do not reach the shell.
constexpr auto kAnswersAtTheEnd = std::chrono::milliseconds(200);

// Whether the terminal's answers come back on standard input.
bool inputIsTheTerminal() {
  struct stat input {};
  struct stat output {};
  return isatty(STDIN_FILENO) && fstat(STDIN_FILENO, &input) == 0 &&
         fstat(STDOUT_FILENO, &output) == 0 && input.st_rdev == output.st_rdev;
}

// Raw keys without echo: every key as it is typed, no signal from the
// keyboard, Enter as CR, and output as written: no output processing at all
// (OPOST off, as tmux sets it), so that no setting of the terminal's (olcuc,
// ocrnl, tab3, ...) changes a screen's bytes and the kernel does not look at
// each of them. What is written once the modes from before are back (the
// end bytes, messages on standard error) gets their processing again. Flow
// control stays where the terminal uses it (its entry's xon): there Ctrl+S
// and Ctrl+Q belong to the terminal, which needs them in place of the
// padding it would otherwise ask for.
termios programModes(termios modes, bool flowControl) {
  modes.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  modes.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | BRKINT | PARMRK | ISTRIP));
  if (!flowControl) modes.c_iflag &= static_cast<tcflag_t>(~IXON);
  modes.c_oflag &= static_cast<tcflag_t>(~OPOST);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

}  // namespace

void TerminfoTerminal::checkOutput() {
  // Screens written into a file or a pipe would be escape sequences there,
  // and no terminal would be in raw mode for the keys.
  if (!isatty(STDOUT_FILENO)) throw TerminalUnavailable(kOutputNoTerminal);
}

void TerminfoTerminal::checkDescription() {
  switch (terminfo::load(STDOUT_FILENO)) {
    case terminfo::Loaded::kUnknown:
      throw TerminalUnavailable(kNoTerminal);
    case terminfo::Loaded::kHardCopy:
      throw TerminalUnavailable(kNoCursorAddressing);
    case terminfo::Loaded::kFound:
      break;
  }
  if (terminfo::text("cup").empty()) throw TerminalUnavailable(kNoCursorAddressing);
}

TerminfoTerminal::TerminfoTerminal(const TerminalCapabilities& capabilities,
                                   const GlyphEncoding& glyphs)
    : capabilities_(capabilities),
      glyphs_(glyphs),
      output_(capabilities, glyphs),
      keys_(STDIN_FILENO, glyphs.codeset()) {}

std::unique_ptr<TerminfoTerminal> TerminfoTerminal::open() {
  checkOutput();
  checkDescription();
  const TerminalCapabilities capabilities = TerminalCapabilities::fromTerminfo();
  std::unique_ptr<TerminfoTerminal> terminal(new TerminfoTerminal(
      capabilities, GlyphEncoding(environmentCodeset(), capabilities.lineDrawingCharacters)));
  TerminfoTerminal& t = *terminal;
  t.keypadOn_ = terminfo::text("smkx");
  t.toSend_ = t.keypadOn_;
  t.bell_ = terminfo::text("bel");
  if (t.bell_.empty()) t.bell_ = "\a";
  t.updateResetBytes();
  if (tcgetattr(STDOUT_FILENO, &t.previous_) == 0) {
    t.program_ = programModes(t.previous_, terminfo::flag("xon"));
    t.endRegistered_ = t.endBytes();
    terminal_restore::registerTerminal(STDOUT_FILENO, t.previous_, t.endRegistered_);
    t.modesSaved_ = true;
    t.applyModes();
    // GNU screen would pass the question on to its terminal as text, and no
    // answer would come back: there the end sets the default shape.
    if (!capabilities.setCursorShape.empty() && !capabilities.gnuScreen && inputIsTheTerminal()) {
      t.toSend_ += kAskCursorShape;
      t.askPending_ = true;
    }
  }
  t.keys_.bindTerminalKeys();
  t.actOnSignals();  // the window's size and the layout; nothing to draw yet
  return terminal;
}

TerminfoTerminal::~TerminfoTerminal() {
  close();
}

bool TerminfoTerminal::actOnSignals() {
  if (signals::takeContinued()) {
    // The shell has had the terminal and set its own modes.
    applyModes();
    toSend_ = keypadOn_;
    if (askPending_) toSend_ += kAskCursorShape;
    output_.forget();
    noticeShown_ = false;
  } else if (lines_ > 0 && !signals::takeResized()) {
    return false;
  }
  // The window's size from the terminal; where it tells none (a
  // pseudo-terminal whose size was never set), the entry's, else 80x24.
  winsize size{};
  const bool told =
      ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
  lines_ = told ? size.ws_row : terminfo::number("lines");
  columns_ = told ? size.ws_col : terminfo::number("cols");
  if (lines_ <= 0) lines_ = 24;
  if (columns_ <= 0) columns_ = kScreenColumns;
  show();
  return true;
}

void TerminfoTerminal::show() {
  if (lost_) return;
  if (layout_.follow(lines_, columns_)) noticeShown_ = false;
  bytes_.clear();
  if (!layout_.fits()) {
    if (!noticeShown_) output_.showNotice(layout_.noticeLines(), lines_, columns_, bytes_);
    noticeShown_ = true;
  } else if (latest_ != nullptr) {
    output_.update(*latest_, layout_.placementOf(*latest_), bytes_);
  }
  const WindowLayout::EndPosition end = layout_.endPosition(latest_);
  if (end.line != endLine_ || end.lineFeed != endLineFeed_) {
    endLine_ = end.line;
    endLineFeed_ = end.lineFeed;
    registerEnd();
  }
  write(bytes_);
}

void TerminfoTerminal::present(const Screen& screen) {
  if (closed_ || lost_) return;
  latest_ = &screen;
  if (!actOnSignals()) show();
}

std::string TerminfoTerminal::readKey() {
  for (;;) {
    if (closed_ || lost_ || ended_) throw InputEnded();
    actOnSignals();
    while (std::optional<TerminalKeys::Read> read = keys_.next(true)) {
      noteReport(read->decoded);
      if (read->decoded.key.empty()) continue;
      if (!read->hidden && layout_.fits()) return read->decoded.key;
      write(bell_);  // a key on a hidden screen is dropped
    }
    if (keys_.fetch(-1)) {
      if (!layout_.fits()) keys_.hideWhatCame();
    } else if (keys_.inputAtEnd()) {
      ended_ = true;
    }
  }
}

void TerminfoTerminal::bell() {
  write(bell_);
}

void TerminfoTerminal::discardTypeahead() {
  if (!closed_) keys_.discard();
}

bool TerminfoTerminal::interactive() const {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void TerminfoTerminal::applyModes() {
  if (modesSaved_) tcsetattr(STDOUT_FILENO, TCSADRAIN, &program_);
}

void TerminfoTerminal::write(std::string_view bytes) {
  if (lost_ || closed_ || bytes.empty()) return;
  toSend_.append(bytes);
  lost_ = !writeAll(STDOUT_FILENO, toSend_);
  toSend_.clear();
  // Answers are awaited only once the questions have gone out.
  if (askPending_) answersOutstanding_ = !lost_;
  askPending_ = false;
}

void TerminfoTerminal::updateResetBytes() {
  resetBytes_ = terminfo::text("sgr0") + terminfo::text("op") + terminfo::text("cnorm") +
                terminfo::expand(capabilities_.setCursorShape, startShape_) +
                terminfo::text("rmkx");
  if (glyphs_.usesLineDrawing()) resetBytes_ += capabilities_.exitLineDrawing;
}

std::string TerminfoTerminal::endBytes() const {
  std::string bytes = resetBytes_;
  if (endLine_ >= 0) bytes += terminfo::expand(capabilities_.cursorAddress, endLine_, 0);
  if (endLineFeed_) bytes += "\r\n";
  return bytes;
}

void TerminfoTerminal::noteReport(const KeyDecoder::Decoded& report) {
  if (report.report == KeyDecoder::Report::kDeviceAttributes) answersOutstanding_ = false;
  if (report.report == KeyDecoder::Report::kCursorShape && answersOutstanding_) {
    startShape_ = report.shape;
    updateResetBytes();
    registerEnd();
  }
}

void TerminfoTerminal::registerEnd() {
  std::string bytes = endBytes();
  if (bytes == endRegistered_) return;
  terminal_restore::setResetBytes(bytes);
  endRegistered_ = std::move(bytes);
}

void TerminfoTerminal::close() {
  if (closed_) return;
  // The answers still to come are read and dropped, for a moment at most.
  const auto deadline = std::chrono::steady_clock::now() + kAnswersAtTheEnd;
  while (answersOutstanding_ && !lost_) {
    while (std::optional<TerminalKeys::Read> read = keys_.next(false)) noteReport(read->decoded);
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (!answersOutstanding_ || keys_.inputAtEnd() || left.count() <= 0) break;
    keys_.fetch(static_cast<int>(left.count()));
  }
  closed_ = true;
  if (modesSaved_) {
    terminal_restore::restoreNow();
  } else if (!lost_) {
    writeAll(STDOUT_FILENO, endBytes());
  }
  terminal_restore::unregisterTerminal();
  if (glyphs_.lacksGermanLetters()) {
    const std::size_t width = text_layout::terminalWidth(STDERR_FILENO);
    writeAll(STDERR_FILENO, width > 0
                                ? text_layout::laidOutMessage(kNoGermanLetters, width, "ppiterm: ")
                                : std::string(kNoGermanLetters));
  }
}

}  // namespace ppiterm
