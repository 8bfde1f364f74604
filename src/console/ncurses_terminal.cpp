#include "console/ncurses_terminal.h"

#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "console/curses_signals.h"
#include "console/key_decoder.h"
#include "console/screen_output.h"
#include "console/terminal_restore.h"
#include "console/utf8.h"

namespace ppiterm {
namespace {

constexpr const char* kNoTerminal =
    "Kein benutzbares Terminal: TERM ist nicht gesetzt oder unbekannt. Starten Sie ppiterm in "
    "einem Terminal (xterm, tmux, Linux-Konsole) mit gesetztem TERM.";
constexpr const char* kNoCursorAddressing =
    "Kein benutzbares Terminal: dieses Terminal (TERM) kann den Cursor nicht frei setzen. "
    "Starten Sie ppiterm in einem Terminal (xterm, tmux, Linux-Konsole) mit passendem TERM.";
constexpr std::u32string_view kWindowTooSmall =
    U"Fenster zu klein: bitte auf mindestens 80x24 Zeichen vergr\u00f6\u00dfern";

// Codes for the sequences added with define_key; above every code that
// ncurses assigns itself, below the 16-bit limit of its key table.
constexpr int kFirstPrivateKeyCode = 0x7000;
// Most events read ahead into our own queue at once.
constexpr std::size_t kMaxPending = 256;
// How long the rest of a typed character may take after its first byte (a
// byte lasts about 1 ms at 9,600 baud).
constexpr int kRestOfCharacterMs = 50;
// A window this high shows 24 of the 25 rows (see NcursesTerminal::State::firstShownRow).
constexpr int kShortWindowRows = kScreenRows - 1;

// DECSCUSR 0: the terminal's own default cursor shape, the one the user configured.
constexpr int kTerminalDefaultShape = 0;

bool rowBlank(const Screen& screen, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (screen.at(row, column).character != ' ') return false;
  }
  return true;
}

// A terminfo string, or nullptr where the terminal has none.
const char* capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') return nullptr;
  return value;
}

std::string capabilityText(const char* name) {
  const char* value = capability(name);
  return value ? std::string(value) : std::string();
}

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

// Splits the notice into lines of at most `width` characters, at blanks
// where possible; the lines in UTF-8.
std::vector<std::string> wrapText(std::u32string_view text, std::size_t width) {
  std::vector<std::string> lines;
  while (!text.empty() && width > 0) {
    std::size_t cut = text.size();
    std::size_t next = cut;
    if (text.size() > width) {
      cut = text.rfind(U' ', width);
      if (cut == std::u32string_view::npos || cut == 0) {
        cut = next = width;
      } else {
        next = cut + 1;
      }
    }
    std::string line;
    for (char32_t c : text.substr(0, cut)) utf8::append(line, c);
    lines.push_back(std::move(line));
    text.remove_prefix(next);
  }
  return lines;
}

}  // namespace

struct NcursesTerminal::State {
  explicit State(TerminalCapabilities capabilities) : output(std::move(capabilities)) {}

  SCREEN* ncursesScreen = nullptr;
  WINDOW* input = nullptr;  // a pad: reading from it never refreshes a window
  bool modesSaved = false;  // the signal-time restore holds the modes from before
  bool closed = false;
  bool lost = false;   // the terminal has gone away
  bool ended = false;  // the input has ended for good

  KeyDecoder decoder;
  std::vector<KeyEvent> pending;
  // How many of the first events in `pending` came while the notice was shown.
  std::size_t hiddenEvents = 0;

  // The last screen given to present(), and where it stands in the window.
  Screen latest;
  bool haveLatest = false;
  ScreenOutput output;
  int lines = -1;
  int columns = -1;
  bool fits = false;
  bool noticeShown = false;
  ScreenPlacement placement;

  std::string keypadOn;       // smkx
  std::string bell;           // bel
  std::string cursorAddress;  // cup
  std::string resetBytes;     // sgr0 op cnorm, default shape, rmkx: written at the end
  std::string endRegistered;  // what the restore writes at the end now

  void write(std::string_view bytes) {
    if (!lost && !bytes.empty() && !writeAll(STDOUT_FILENO, bytes)) lost = true;
  }

  void defineKeys();
  void layout();
  int firstShownRow(const Screen& screen) const;
  std::string endBytes() const;
  void registerEndBytes();
  void showLatest();
  void resume();
  bool fetch(int timeoutMs);
  std::optional<std::string> nextPendingKey(bool mayWait);
  bool inputAtEnd() const;
};

void NcursesTerminal::State::defineKeys() {
  for (const NamedKey& key : terminfoKeys()) {
    const char* sequence = capability(key.capability);
    if (sequence == nullptr) continue;
    int code = key_defined(sequence);
    if (code > 0) decoder.bindTerminfoKey(code, sequence, key);
  }
  int nextCode = kFirstPrivateKeyCode;
  for (const SequenceKey& key : xtermSequences()) {
    int code = key_defined(key.sequence.c_str());
    if (code == 0 && define_key(key.sequence.c_str(), nextCode) == OK) code = nextCode++;
    if (code > 0) decoder.bind(code, key.text);
  }
}

// Follows the window's size (ncurses updates it on a resize). The screen is
// centred in a larger window; a smaller one shows the notice.
void NcursesTerminal::State::layout() {
  int height = 0;
  int width = 0;
  getmaxyx(stdscr, height, width);
  if (height == lines && width == columns) return;
  lines = height;
  columns = width;
  fits = lines >= kShortWindowRows && columns >= kScreenColumns;
  noticeShown = false;
  placement.windowRows = lines;
  placement.windowColumns = columns;
  placement.rows = std::min(lines, kScreenRows);
  placement.top = fits ? (lines - placement.rows) / 2 : 0;
  placement.left = fits ? (columns - kScreenColumns) / 2 : 0;
}

// Most terminals open at 80x24. Row 1 is blank on every screen, and row 25
// is blank except while the function-key line or plain output (the report,
// the break, the pause) is there: a 24-row window shows rows 1-24 while row
// 25 is blank and rows 2-25 while it holds anything.
int NcursesTerminal::State::firstShownRow(const Screen& screen) const {
  if (placement.rows == kScreenRows) return 1;
  return rowBlank(screen, kScreenRows) ? 1 : 2;
}

// After the end: colours, cursor and keypad back to normal, cursor to column 1
// of the line below the screen. A window of the screen's height has no such
// line: the cursor goes to column 1 of the bottom line, which the program
// normally leaves blank, and nothing scrolls, so the last screen stays in
// place; where that line shows something, a line feed keeps it above the
// shell's prompt.
std::string NcursesTerminal::State::endBytes() const {
  if (cursorAddress.empty() || lines <= 0) return resetBytes;
  const int below = fits ? placement.top + placement.rows : lines;
  std::string bytes = resetBytes + tiparm(cursorAddress.c_str(), std::min(below, lines - 1), 0);
  const int lastShown = placement.firstRow + placement.rows - 1;
  if (below >= lines && fits && haveLatest && !rowBlank(latest, lastShown)) bytes += "\r\n";
  return bytes;
}

void NcursesTerminal::State::registerEndBytes() {
  std::string bytes = endBytes();
  if (bytes == endRegistered) return;
  terminal_restore::setResetBytes(bytes);
  endRegistered = std::move(bytes);
}

// One update is one write.
void NcursesTerminal::State::showLatest() {
  if (lost || closed) return;
  layout();
  std::string bytes;
  if (!fits) {
    if (!noticeShown) {
      output.showNotice(wrapText(kWindowTooSmall, static_cast<std::size_t>(columns)), lines,
                        columns, bytes);
      noticeShown = true;
    }
  } else if (haveLatest) {
    placement.firstRow = firstShownRow(latest);
    output.update(latest, placement, bytes);
  }
  registerEndBytes();
  write(bytes);
}

// After a stop from outside (SIGSTOP, then SIGCONT) the shell has had the
// terminal: its modes, the keypad and the cursor are as the shell left them
// and the screen shows what it wrote. All of it is set again, and the whole
// screen is repainted, as vim and tmux do.
void NcursesTerminal::State::resume() {
  if (closed || lost) return;
  reset_prog_mode();
  write(keypadOn);
  output.forget();
  noticeShown = false;
  showLatest();
}

// Takes the next event from ncurses into `pending`, waiting at most
// `timeoutMs` (-1: as long as it takes, blocked in read() without using the
// processor; a resize or a signal ends the wait early). An Esc that ncurses
// could not match with a key sequence comes with whatever followed it at
// once, which ncurses keeps for the next reads: that is taken too, so that
// the decoder sees Alt+key whole. A resize is acted on at once: the screen is
// drawn again for the new size. Returns whether an event came.
bool NcursesTerminal::State::fetch(int timeoutMs) {
  bool got = false;
  for (int wait = timeoutMs; pending.size() < kMaxPending; wait = 0) {
    wtimeout(input, wait);
    const int value = wgetch(input);
    if (value == ERR) break;
    if (value == KEY_RESIZE) {
      showLatest();
      if (!got) continue;
      break;
    }
    got = true;
    pending.push_back(value >= KEY_MIN ? KeyEvent::code(value)
                                       : KeyEvent::byte(static_cast<std::uint8_t>(value)));
    if (!fits) hiddenEvents = pending.size();
    if (value != 27 && wait == timeoutMs) break;
  }
  return got;
}

// The next key of `pending`, or nothing while it holds none (or only the
// start of a character whose rest may still come and `mayWait` is false).
// While the screen is hidden behind the notice, keys are not given to the
// screens: an operator typing blind must not change the board. Each one
// rings the bell and is dropped.
std::optional<std::string> NcursesTerminal::State::nextPendingKey(bool mayWait) {
  while (!pending.empty()) {
    KeyDecoder::Decoded decoded = decoder.decode(pending, true);
    if (decoded.used == 0) {
      if (!mayWait) return std::nullopt;
      if (fetch(kRestOfCharacterMs)) continue;
      decoded = decoder.decode(pending, false);
    }
    const bool hidden = hiddenEvents > 0 || !fits;
    hiddenEvents -= std::min(hiddenEvents, decoded.used);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(decoded.used));
    if (decoded.key.empty()) continue;  // a key without a key text: take the next one
    if (!hidden) return decoded.key;
    write(bell);
  }
  return std::nullopt;
}

// Called when a blocking read brought no key: true at the end of a pipe or
// file, after a hang-up, and for a descriptor that cannot be read; false when
// a signal cut the wait short.
bool NcursesTerminal::State::inputAtEnd() const {
  int waiting = 0;
  if (::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0) return false;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return ::poll(&in, 1, 0) != 0;
}

NcursesTerminal::NcursesTerminal(std::unique_ptr<State> state) : state_(std::move(state)) {}

NcursesTerminal::~NcursesTerminal() {
  close();
}

std::unique_ptr<NcursesTerminal> NcursesTerminal::open() {
  useUtf8Locale();
  const CursesSignalsKept signalsKept;
  termios previous{};
  bool haveModes = tcgetattr(STDOUT_FILENO, &previous) == 0;
  std::fflush(stdout);

  set_escdelay(25);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) throw TerminalUnavailable(kNoTerminal);
  set_term(screen);
  if (capability("cup") == nullptr) {
    endwin();
    delscreen(screen);
    throw TerminalUnavailable(kNoCursorAddressing);
  }

  // ncurses sets the terminal up, reads its description and decodes the
  // keys; the screen itself is drawn by ScreenOutput, which sends each update
  // in one write (ncurses' own refresh sends the cursor's visibility apart,
  // and in this version flushes at every cursor movement).
  auto state = std::make_unique<State>(TerminalCapabilities::fromTerminfo());
  state->ncursesScreen = screen;
  state->input = newpad(1, 1);

  // No meta(): its smm makes xterm send Alt+key as the key with the eighth
  // bit set instead of Esc and the key. raw() already passes all eight bits.
  raw();
  noecho();
  nonl();
  keypad(state->input, TRUE);

  // newterm has queued the switch to the alternate screen (smcup), and the
  // keypad switch above sends it. The program draws on the normal screen
  // instead, where its last screen stays after the end: the switch is undone
  // at once (curs_set sends whatever is still queued first).
  curs_set(1);
  state->write(capabilityText("rmcup"));
  state->defineKeys();

  const std::string setShape = capabilityText("Ss");
  state->keypadOn = capabilityText("smkx");
  state->bell = capability("bel") ? capabilityText("bel") : std::string("\a");
  state->cursorAddress = capabilityText("cup");
  state->resetBytes = capabilityText("sgr0") + capabilityText("op") + capabilityText("cnorm") +
                      (setShape.empty() ? "" : tiparm(setShape.c_str(), kTerminalDefaultShape)) +
                      capabilityText("rmkx");

  if (haveModes) {
    state->layout();
    state->endRegistered = state->endBytes();
    terminal_restore::registerTerminal(STDOUT_FILENO, previous, state->endRegistered);
    state->modesSaved = true;
  }
  return std::unique_ptr<NcursesTerminal>(new NcursesTerminal(std::move(state)));
}

void NcursesTerminal::present(const Screen& screen) {
  State& s = *state_;
  if (s.closed || s.lost) return;
  if (terminal_restore::takeContinued()) s.resume();
  s.latest = screen;
  s.haveLatest = true;
  s.showLatest();
}

std::string NcursesTerminal::readKey(bool wait) {
  State& s = *state_;
  for (;;) {
    if (s.closed || s.lost || s.ended) {
      if (wait || s.lost) throw InputEnded();
      return "";
    }
    if (terminal_restore::takeContinued()) s.resume();
    if (std::optional<std::string> key = s.nextPendingKey(wait)) return *key;
    if (!wait) {
      if (!s.pending.empty() || !s.fetch(0)) return "";
      continue;
    }
    if (!s.fetch(-1) && s.inputAtEnd()) s.ended = true;
  }
}

void NcursesTerminal::bell() {
  State& s = *state_;
  if (s.closed || s.lost) return;
  s.write(s.bell);
}

void NcursesTerminal::discardTypeahead() {
  State& s = *state_;
  if (s.closed) return;
  flushinp();
  s.pending.clear();
  s.hiddenEvents = 0;
}

bool NcursesTerminal::interactive() const {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

// The modes from before and the end bytes go out once, through the same
// restore that a signal would run.
void NcursesTerminal::close() {
  if (!state_ || state_->closed) return;
  State& s = *state_;
  s.closed = true;
  if (s.modesSaved) {
    s.registerEndBytes();
    terminal_restore::restoreNow();
  } else {
    std::string bytes = s.endBytes();
    endwin();
    if (!s.lost) writeAll(STDOUT_FILENO, bytes);
  }
  terminal_restore::unregisterTerminal();
  delwin(s.input);
  delscreen(s.ncursesScreen);
  s.ncursesScreen = nullptr;
}

}  // namespace ppiterm
