#include "terminal/terminal_session.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Whether standard input is the terminal on standard output, so that the
// terminal's answers come back to the program.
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

void TerminalSession::checkOutput() {
  // Screens written into a file or a pipe would be escape sequences there,
  // and no terminal would be in raw mode for the keys.
  if (!isatty(STDOUT_FILENO)) throw TerminalUnavailable(kOutputNoTerminal);
}

void TerminalSession::checkDescription() {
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

std::unique_ptr<TerminalSession> TerminalSession::open() {
  checkOutput();
  checkDescription();

  std::unique_ptr<TerminalSession> session(new TerminalSession);
  TerminalSession& s = *session;
  s.capabilities_ = TerminalCapabilities::fromTerminfo();
  s.glyphs_ = GlyphEncoding(environmentCodeset(), s.capabilities_.lineDrawingCharacters);
  s.keypadOn_ = terminfo::text("smkx");
  s.toSend_ = s.keypadOn_;
  s.bell_ = terminfo::text("bel");
  if (s.bell_.empty()) s.bell_ = "\a";
  s.updateResetBytes();
  if (tcgetattr(STDOUT_FILENO, &s.previous_) == 0) {
    s.program_ = programModes(s.previous_, terminfo::flag("xon"));
    s.endRegistered_ = s.endBytes();
    terminal_restore::registerTerminal(STDOUT_FILENO, s.previous_, s.endRegistered_);
    s.modesSaved_ = true;
    s.applyModes();
    // GNU screen would pass the question on to its terminal as text, and no
    // answer would come back: there the end sets the default shape.
    if (!s.capabilities_.setCursorShape.empty() && !s.capabilities_.gnuScreen &&
        inputIsTheTerminal()) {
      s.toSend_ += kAskCursorShape;
      s.askPending_ = true;
    }
  }
  return session;
}

TerminalSession::~TerminalSession() {
  close();
}

int TerminalSession::input() const {
  return STDIN_FILENO;
}

void TerminalSession::applyModes() {
  if (modesSaved_) tcsetattr(STDOUT_FILENO, TCSADRAIN, &program_);
}

void TerminalSession::write(std::string_view bytes) {
  if (lost_ || closed_ || bytes.empty()) return;
  bool written = false;
  if (toSend_.empty()) {
    written = writeAll(STDOUT_FILENO, bytes);
  } else {
    toSend_.append(bytes);
    written = writeAll(STDOUT_FILENO, toSend_);
    toSend_.clear();
    // Answers are awaited only once the questions have gone out.
    if (askPending_) answersOutstanding_ = written;
    askPending_ = false;
  }
  if (!written) lost_ = true;
}

void TerminalSession::ringBell() {
  write(bell_);
}

void TerminalSession::resume() {
  applyModes();
  toSend_ = keypadOn_;
  if (askPending_) toSend_ += kAskCursorShape;
}

// Normal colours, attributes and cursor, the start-up cursor shape, the
// keypad and the character set back.
void TerminalSession::updateResetBytes() {
  resetBytes_ = terminfo::text("sgr0") + terminfo::text("op") + terminfo::text("cnorm") +
                terminfo::expand(capabilities_.setCursorShape, startShape_);
  resetBytes_ += terminfo::text("rmkx");
  if (glyphs_.usesLineDrawing()) resetBytes_ += capabilities_.exitLineDrawing;
}

std::string TerminalSession::endBytes() const {
  std::string bytes = resetBytes_;
  if (endLine_ >= 0) bytes += terminfo::expand(capabilities_.cursorAddress, endLine_, 0);
  if (endLineFeed_) bytes += "\r\n";
  return bytes;
}

void TerminalSession::noteReport(const KeyDecoder::Decoded& report) {
  if (report.report == KeyDecoder::Report::kDeviceAttributes) answersOutstanding_ = false;
  if (report.report == KeyDecoder::Report::kCursorShape && answersOutstanding_) {
    startShape_ = report.shape;
    updateResetBytes();
    registerEnd();
  }
}

void TerminalSession::setEnd(int line, bool lineFeed) {
  if (line == endLine_ && lineFeed == endLineFeed_) return;
  endLine_ = line;
  endLineFeed_ = lineFeed;
  registerEnd();
}

void TerminalSession::registerEnd() {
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
