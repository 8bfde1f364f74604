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
#include <span>
#include <vector>

#include "console/cp437.h"
#include "console/curses_signals.h"
#include "console/key_decoder.h"
#include "console/palette.h"
#include "console/terminal_restore.h"

namespace ppiterm {
namespace {

constexpr const char* kNoTerminal =
    "Kein benutzbares Terminal: TERM ist nicht gesetzt oder unbekannt. Starten Sie ppiterm in "
    "einem Terminal (xterm, tmux, Linux-Konsole) mit gesetztem TERM.";
constexpr const char* kNoCursorAddressing =
    "Kein benutzbares Terminal: dieses Terminal (TERM) kann den Cursor nicht frei setzen. "
    "Starten Sie ppiterm in einem Terminal (xterm, tmux, Linux-Konsole) mit passendem TERM.";
constexpr const wchar_t* kWindowTooSmall =
    L"Fenster zu klein: bitte auf mindestens 80x24 Zeichen vergr\u00f6\u00dfern";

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

// Ss parameter of each cursor shape (DECSCUSR: 2 steady block, 4 steady
// underline); 0 is the terminal's own default, the shape the user configured.
constexpr int ssParameter(CursorShape shape) {
  return shape == CursorShape::kBlock ? 2 : 4;
}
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

// Splits the notice into lines of at most `width` characters, at blanks where possible.
std::vector<std::wstring> wrapText(std::wstring_view text, std::size_t width) {
  std::vector<std::wstring> lines;
  while (!text.empty() && width > 0) {
    if (text.size() <= width) {
      lines.emplace_back(text);
      break;
    }
    std::size_t cut = text.rfind(L' ', width);
    std::size_t next = cut;
    if (cut == std::wstring_view::npos || cut == 0) {
      cut = width;
      next = width;
    } else {
      next = cut + 1;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(next);
  }
  return lines;
}

}  // namespace

struct NcursesTerminal::State {
  SCREEN* ncursesScreen = nullptr;
  bool closed = false;
  bool lost = false;   // the terminal has gone away
  bool ended = false;  // the input has ended for good

  KeyDecoder decoder;
  std::vector<KeyEvent> pending;
  // How many of the first events in `pending` came while the notice was shown.
  std::size_t hiddenEvents = 0;

  // The last screen given to present(), and what of it stdscr holds.
  Screen latest;
  bool haveLatest = false;
  Screen drawn;
  bool drawnValid = false;
  int lines = -1;
  int columns = -1;
  bool fits = false;
  int rowOffset = 0;
  int columnOffset = 0;
  int shownRows = kScreenRows;
  int firstRow = 1;           // the screen row on the window's first screen line
  int cursorVisibility = -1;  // as last set with curs_set; -1 before the first present
  bool shapeSent = false;
  CursorShape shapeShown = CursorShape::kUnderline;

  // Colours: 16 or 8 terminal colours, or none.
  int colourCount = 0;
  std::array<short, 16 * 8> pairOf{};  // by terminal foreground * 8 + background; 0: none yet
  short nextPair = 1;

  std::string setShape;        // Ss
  std::string cursorAddress;   // cup
  std::string keypadOn;        // smkx
  std::string cursorHidden;    // civis
  std::string cursorShown;     // cnorm
  std::string resetBytes;      // sgr0 op cnorm, default shape, rmkx: written at the end
  std::string endRegistered;   // what the signal-time restore writes now
  std::string leaveAlternate;  // rmcup, until it has been sent

  void leaveAlternateScreen() {
    write(leaveAlternate);
    leaveAlternate.clear();
  }
  void write(std::string_view bytes) {
    if (!lost && !writeAll(STDOUT_FILENO, bytes)) lost = true;
  }

  void checkOutput();
  void defineKeys();
  short colourPair(int foreground, int background);
  void cellOf(TextAttribute attribute, attr_t& attributes, short& pair);
  void drawRow(int row, const Screen& screen);
  void drawNotice();
  void layout();
  int firstShownRow(const Screen& screen) const;
  void placeCursor(const Screen& screen);
  std::string endBytes() const;
  void registerEndBytes();
  void showLatest();
  void resume();
  void fill();
  std::optional<std::string> nextPendingKey(bool mayWait);
  bool waitForInput(int timeoutMs);
  bool inputAtEnd() const;
};

void NcursesTerminal::State::checkOutput() {
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  if (::poll(&out, 1, 0) > 0 && (out.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) lost = true;
}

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

// Pairs are set up as colours are first used: TERM=xterm has 64 pairs (0-63),
// one short of the 8x8 combinations, and the program uses only a few.
short NcursesTerminal::State::colourPair(int foreground, int background) {
  short& pair = pairOf[static_cast<std::size_t>(foreground * 8 + background)];
  if (pair != 0) return pair;
  if (nextPair < COLOR_PAIRS &&
      init_pair(nextPair, static_cast<short>(foreground), static_cast<short>(background)) == OK) {
    pair = nextPair++;
    return pair;
  }
  // Out of pairs: keep at least the background.
  for (int other = 0; other < 16; ++other) {
    short candidate = pairOf[static_cast<std::size_t>(other * 8 + background)];
    if (candidate != 0) return candidate;
  }
  return 0;
}

void NcursesTerminal::State::cellOf(TextAttribute attribute, attr_t& attributes, short& pair) {
  int foreground = kPcToAnsiColour[static_cast<std::size_t>(foregroundOf(attribute))];
  int background = kPcToAnsiColour[static_cast<std::size_t>(backgroundOf(attribute))];
  attributes = A_NORMAL;
  pair = 0;
  if (colourCount < 16 && foreground >= 8) {
    attributes |= A_BOLD;
    foreground &= 7;
  }
  if (colourCount == 0) {
    if (background == COLOR_WHITE) attributes |= A_REVERSE;
    return;
  }
  pair = colourPair(foreground, background);
}

void NcursesTerminal::State::drawRow(int row, const Screen& screen) {
  std::array<cchar_t, kScreenColumns + 1> cells{};
  for (int column = 1; column <= kScreenColumns; ++column) {
    const ScreenCell& cell = screen.at(row, column);
    attr_t attributes = A_NORMAL;
    short pair = 0;
    cellOf(cell.attribute, attributes, pair);
    wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.character)), L'\0'};
    setcchar(&cells[static_cast<std::size_t>(column - 1)], text, attributes, pair, nullptr);
  }
  // mvadd_wchnstr also fills the bottom-right cell of the window without an error.
  mvadd_wchnstr(rowOffset + row - firstRow, columnOffset, cells.data(), kScreenColumns);
}

void NcursesTerminal::State::drawNotice() {
  std::vector<std::wstring> text = wrapText(kWindowTooSmall, static_cast<std::size_t>(columns));
  int top = std::max(0, (lines - static_cast<int>(text.size())) / 2);
  for (std::size_t i = 0; i < text.size() && top + static_cast<int>(i) < lines; ++i) {
    int left = std::max(0, (columns - static_cast<int>(text[i].size())) / 2);
    mvaddnwstr(top + static_cast<int>(i), left, text[i].c_str(), static_cast<int>(text[i].size()));
  }
}

// Follows the window's size; a change clears the window and repaints all of it.
void NcursesTerminal::State::layout() {
  int height = 0;
  int width = 0;
  getmaxyx(stdscr, height, width);
  if (height == lines && width == columns) return;
  lines = height;
  columns = width;
  fits = lines >= kShortWindowRows && columns >= kScreenColumns;
  shownRows = std::min(lines, kScreenRows);
  rowOffset = fits ? (lines - shownRows) / 2 : 0;
  columnOffset = fits ? (columns - kScreenColumns) / 2 : 0;
  drawnValid = false;
  werase(stdscr);
  clearok(curscr, TRUE);
  if (!fits) drawNotice();
}

// Most terminals open at 80x24. Row 1 is blank on every screen, and row 25
// is blank except while the function-key line or plain output (the report,
// the break, the pause) is there: a 24-row window shows rows 1-24 while row
// 25 is blank and rows 2-25 while it holds anything.
int NcursesTerminal::State::firstShownRow(const Screen& screen) const {
  if (shownRows == kScreenRows) return 1;
  return rowBlank(screen, kScreenRows) ? 1 : 2;
}

void NcursesTerminal::State::placeCursor(const Screen& screen) {
  int row = std::clamp(screen.cursor.row, firstRow, firstRow + shownRows - 1);
  int column = std::clamp(screen.cursor.column, 1, kScreenColumns);  // 81 shows at 80
  wmove(stdscr, rowOffset + row - firstRow, columnOffset + column - 1);
}

// After the end: colours, cursor and keypad back to normal, cursor to column 1
// of the line below the screen. A window of the screen's height has no such
// line: the cursor goes to column 1 of the bottom line, which the program
// normally leaves blank, and nothing scrolls, so the last screen stays in
// place; where that line shows something, a line feed keeps it above the
// shell's prompt.
std::string NcursesTerminal::State::endBytes() const {
  if (cursorAddress.empty() || lines <= 0) return resetBytes;
  const int below = fits ? rowOffset + shownRows : lines;
  std::string bytes = resetBytes + tiparm(cursorAddress.c_str(), std::min(below, lines - 1), 0);
  if (below >= lines && fits && haveLatest && !rowBlank(latest, firstRow + shownRows - 1)) {
    bytes += "\r\n";
  }
  return bytes;
}

void NcursesTerminal::State::registerEndBytes() {
  std::string bytes = endBytes();
  if (bytes == endRegistered) return;
  terminal_restore::setResetBytes(bytes);
  endRegistered = std::move(bytes);
}

void NcursesTerminal::State::showLatest() {
  if (lost || closed) return;
  layout();
  bool changed = !drawnValid;
  int wantVisibility = 0;
  if (fits && haveLatest) {
    const int first = firstShownRow(latest);
    if (first != firstRow) {
      firstRow = first;
      drawnValid = false;
      changed = true;
    }
    for (int row = firstRow; row < firstRow + shownRows; ++row) {
      auto from = latest.cells.begin() + static_cast<std::ptrdiff_t>(Screen::index(row, 1));
      auto drawnFrom = drawn.cells.begin() + static_cast<std::ptrdiff_t>(Screen::index(row, 1));
      if (drawnValid && std::equal(from, from + kScreenColumns, drawnFrom)) continue;
      drawRow(row, latest);
      changed = true;
    }
    changed = changed || latest.cursor != drawn.cursor;
    drawn = latest;
    placeCursor(latest);
    const bool cursorInView =
        latest.cursor.row >= firstRow && latest.cursor.row < firstRow + shownRows;
    wantVisibility = latest.cursor.visible && cursorInView ? 1 : 0;
  }
  drawnValid = true;
  registerEndBytes();
  if (!changed && wantVisibility == cursorVisibility) return;

  if (wantVisibility == 0 && cursorVisibility != 0) {
    curs_set(0);
    cursorVisibility = 0;
  }
  wnoutrefresh(stdscr);
  doupdate();
  if (!leaveAlternate.empty()) {
    leaveAlternateScreen();
    clearok(curscr, TRUE);
    doupdate();
  }
  if (wantVisibility == 1 && cursorVisibility != 1) {
    curs_set(1);
    cursorVisibility = 1;
  }
  if (!setShape.empty() && fits && haveLatest &&
      (!shapeSent || shapeShown != latest.cursor.shape)) {
    write(tiparm(setShape.c_str(), ssParameter(latest.cursor.shape)));
    shapeSent = true;
    shapeShown = latest.cursor.shape;
  }
  checkOutput();
}

// After a stop from outside (SIGSTOP, then SIGCONT) the shell has had the
// terminal: its modes, the keypad and the cursor are as the shell left them
// and the screen shows what it wrote. All of it is set again, and the whole
// screen is repainted, as vim and tmux do.
void NcursesTerminal::State::resume() {
  if (closed || lost) return;
  reset_prog_mode();
  write(keypadOn);
  if (cursorVisibility >= 0) write(cursorVisibility == 0 ? cursorHidden : cursorShown);
  shapeSent = false;
  drawnValid = false;
  clearok(curscr, TRUE);
  showLatest();
}

// Moves every event that is waiting now from ncurses into `pending`.
// A resize is acted on at once: the screen is drawn again for the new size.
void NcursesTerminal::State::fill() {
  while (pending.size() < kMaxPending) {
    int value = wgetch(stdscr);
    if (value == ERR) return;
    if (value == KEY_RESIZE) {
      showLatest();
      continue;
    }
    pending.push_back(value >= KEY_MIN ? KeyEvent::code(value)
                                       : KeyEvent::byte(static_cast<std::uint8_t>(value)));
    if (!fits) hiddenEvents = pending.size();
  }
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
      const std::size_t before = pending.size();
      if (waitForInput(kRestOfCharacterMs)) fill();
      if (pending.size() != before) continue;
      decoded = decoder.decode(pending, false);
    }
    const bool hidden = hiddenEvents > 0 || !fits;
    hiddenEvents -= std::min(hiddenEvents, decoded.used);
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(decoded.used));
    if (decoded.key.empty()) continue;  // a key without a key text: take the next one
    if (!hidden) return decoded.key;
    beep();
    checkOutput();
  }
  return std::nullopt;
}

// Blocks without using the processor until input or a signal (a resize)
// arrives, at most `timeoutMs` (-1: no limit). Returns whether the input was
// reported ready.
bool NcursesTerminal::State::waitForInput(int timeoutMs) {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  int result = ::poll(&in, 1, timeoutMs);
  if (result < 0) {
    if (errno != EINTR) ended = true;
    return false;
  }
  return (in.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Called when the input was reported ready and yet ncurses had no key: true at
// the end of a pipe or file, after a hang-up, and for a descriptor that cannot
// be read. A tty that merely holds part of a character is not ready again.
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

  auto state = std::make_unique<State>();
  state->ncursesScreen = screen;

  // No meta(): its smm makes xterm send Alt+key as the key with the eighth
  // bit set instead of Esc and the key. raw() already passes all eight bits.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  // A refresh is never cut short by keys typed ahead: each present() leaves
  // the whole screen on the terminal.
  typeahead(-1);

  // newterm has queued the switch to the alternate screen; keypad() sends it
  // with smkx. Switch back right after it and empty both strings, so that
  // neither endwin nor a later refresh sends them: the program draws on the
  // normal screen, where its last screen stays after the end. Without smkx the
  // switch is still queued, and the first present() switches back after it.
  state->leaveAlternate = capabilityText("rmcup");
  if (capability("smkx") != nullptr) state->leaveAlternateScreen();
  for (const char* name : {"smcup", "rmcup"}) {
    if (char* value = tigetstr(name); value != nullptr && value != reinterpret_cast<char*>(-1)) {
      value[0] = '\0';
    }
  }
  if (has_colors() && start_color() == OK) {
    // Without default colours endwin() blanks the bottom line in them.
    use_default_colors();
    state->colourCount = COLORS >= 16 ? 16 : COLORS >= 8 ? 8 : 0;
  }
  state->defineKeys();

  state->setShape = capabilityText("Ss");
  state->cursorAddress = capabilityText("cup");
  state->keypadOn = capabilityText("smkx");
  state->cursorHidden = capabilityText("civis");
  state->cursorShown = capabilityText("cnorm");
  std::string defaultShape;
  if (!state->setShape.empty())
    defaultShape = tiparm(state->setShape.c_str(), kTerminalDefaultShape);
  state->resetBytes = capabilityText("sgr0") + capabilityText("op") + state->cursorShown +
                      defaultShape + capabilityText("rmkx");

  if (haveModes) {
    state->layout();
    state->endRegistered = state->endBytes();
    terminal_restore::registerTerminal(STDOUT_FILENO, previous, state->endRegistered);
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
  bool readyWithoutKey = false;
  for (;;) {
    if (s.closed || s.lost || s.ended) {
      if (wait || s.lost) throw InputEnded();
      return "";
    }
    if (terminal_restore::takeContinued()) s.resume();
    const std::size_t before = s.pending.size();
    s.fill();
    if (s.pending.size() != before) readyWithoutKey = false;
    if (std::optional<std::string> key = s.nextPendingKey(wait)) return *key;
    if (!wait) return "";
    if (readyWithoutKey && s.inputAtEnd()) s.ended = true;
    if (s.ended) continue;
    readyWithoutKey = s.waitForInput(-1);
  }
}

void NcursesTerminal::bell() {
  State& s = *state_;
  if (s.closed || s.lost) return;
  beep();
  s.checkOutput();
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

void NcursesTerminal::close() {
  if (!state_ || state_->closed) return;
  State& s = *state_;
  s.closed = true;
  std::string bytes = s.endBytes();
  // endwin restores the terminal modes, the attributes and the cursor's
  // visibility and puts the cursor at the bottom left; then the cursor goes
  // below the screen and its shape back to the terminal's default.
  endwin();
  if (!s.lost) writeAll(STDOUT_FILENO, bytes);
  terminal_restore::unregisterTerminal();
  delscreen(s.ncursesScreen);
  s.ncursesScreen = nullptr;
}

}  // namespace ppiterm
