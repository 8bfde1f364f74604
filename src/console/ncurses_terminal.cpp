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
#include <span>
#include <vector>

#include "console/cp437.h"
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
    L"Fenster zu klein: bitte auf mindestens 80x25 Zeichen vergr\u00f6\u00dfern";

// Codes for the sequences added with define_key; above every code that
// ncurses assigns itself, below the 16-bit limit of its key table.
constexpr int kFirstPrivateKeyCode = 0x7000;
// Most events read ahead into our own queue at once.
constexpr std::size_t kMaxPending = 256;

// Ss parameter of each cursor shape (DECSCUSR: 2 steady block, 4 steady underline).
constexpr int ssParameter(CursorShape shape) {
  return shape == CursorShape::kBlock ? 2 : 4;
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
  int cursorVisibility = -1;  // as last set with curs_set; -1 before the first present
  bool shapeSent = false;
  CursorShape shapeShown = CursorShape::kUnderline;

  // Colours: 16 or 8 terminal colours, or none.
  int colourCount = 0;
  std::array<short, 16 * 8> pairOf{};  // by terminal foreground * 8 + background; 0: none yet
  short nextPair = 1;

  std::string setShape;        // Ss
  std::string resetShape;      // Se
  std::string cursorAddress;   // cup
  std::string resetBytes;      // sgr0 op cnorm Se rmkx, written at the end
  std::string leaveAlternate;  // rmcup, until it has been sent

  void leaveAlternateScreen() {
    if (!writeAll(STDOUT_FILENO, leaveAlternate)) lost = true;
    leaveAlternate.clear();
  }

  void checkOutput();
  void defineKeys();
  short colourPair(int foreground, int background);
  void cellOf(TextAttribute attribute, attr_t& attributes, short& pair);
  void drawRow(int row, const Screen& screen);
  void drawNotice();
  void layout();
  void placeCursor(const Screen& screen);
  std::string endBytes() const;
  void showLatest();
  void fill();
  bool waitForInput();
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
    if (code > 0) decoder.bind(code, key.text);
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
  mvadd_wchnstr(rowOffset + row - 1, columnOffset, cells.data(), kScreenColumns);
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
  fits = lines >= kScreenRows && columns >= kScreenColumns;
  rowOffset = fits ? (lines - kScreenRows) / 2 : 0;
  columnOffset = fits ? (columns - kScreenColumns) / 2 : 0;
  drawnValid = false;
  werase(stdscr);
  clearok(curscr, TRUE);
  if (!fits) drawNotice();
  terminal_restore::setResetBytes(endBytes());
}

void NcursesTerminal::State::placeCursor(const Screen& screen) {
  int row = std::clamp(screen.cursor.row, 1, kScreenRows);
  int column = std::clamp(screen.cursor.column, 1, kScreenColumns);  // 81 shows at 80
  wmove(stdscr, rowOffset + row - 1, columnOffset + column - 1);
}

// After the end: colours, cursor and keypad back to normal, cursor to column 1
// of the line below the screen. A window of the screen's height has no such
// line: the cursor goes to column 1 of the bottom line, which the program
// leaves blank, and nothing scrolls, so the last screen stays in place.
std::string NcursesTerminal::State::endBytes() const {
  if (cursorAddress.empty() || lines <= 0) return resetBytes;
  int below = fits ? rowOffset + kScreenRows : lines;
  return resetBytes + tiparm(cursorAddress.c_str(), std::min(below, lines - 1), 0);
}

void NcursesTerminal::State::showLatest() {
  if (lost || closed) return;
  layout();
  bool changed = !drawnValid;
  int wantVisibility = 0;
  if (fits && haveLatest) {
    for (int row = 1; row <= kScreenRows; ++row) {
      auto first = latest.cells.begin() + static_cast<std::ptrdiff_t>(Screen::index(row, 1));
      auto drawnFirst = drawn.cells.begin() + static_cast<std::ptrdiff_t>(Screen::index(row, 1));
      if (drawnValid && std::equal(first, first + kScreenColumns, drawnFirst)) continue;
      drawRow(row, latest);
      changed = true;
    }
    changed = changed || !drawnValid || latest.cursor != drawn.cursor;
    drawn = latest;
    placeCursor(latest);
    wantVisibility = latest.cursor.visible ? 1 : 0;
  }
  drawnValid = true;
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
    if (!writeAll(STDOUT_FILENO, tiparm(setShape.c_str(), ssParameter(latest.cursor.shape)))) {
      lost = true;
    }
    shapeSent = true;
    shapeShown = latest.cursor.shape;
  }
  checkOutput();
}

// Moves every event that is waiting now from ncurses into `pending`.
// A resize is acted on at once: the screen is drawn again for the new size.
void NcursesTerminal::State::fill() {
  while (pending.size() < kMaxPending) {
    wint_t value = 0;
    int kind = wget_wch(stdscr, &value);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES && value == KEY_RESIZE) {
      showLatest();
      continue;
    }
    if (kind == KEY_CODE_YES) {
      pending.push_back(KeyEvent::code(static_cast<int>(value)));
    } else {
      pending.push_back(KeyEvent::character(static_cast<char32_t>(value)));
    }
  }
}

// Blocks without using the processor until input or a signal (a resize)
// arrives. Returns whether the input was reported ready.
bool NcursesTerminal::State::waitForInput() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  int result = ::poll(&in, 1, -1);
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
  terminal_restore::installHandlers();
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
  state->resetShape = capabilityText("Se");
  state->cursorAddress = capabilityText("cup");
  state->resetBytes = capabilityText("sgr0") + capabilityText("op") + capabilityText("cnorm") +
                      state->resetShape + capabilityText("rmkx");

  // Replaces the handlers that newterm installed.
  terminal_restore::installHandlers();
  if (haveModes) {
    state->layout();
    terminal_restore::registerTerminal(STDOUT_FILENO, previous, state->endBytes());
  }
  return std::unique_ptr<NcursesTerminal>(new NcursesTerminal(std::move(state)));
}

void NcursesTerminal::present(const Screen& screen) {
  State& s = *state_;
  if (s.closed || s.lost) return;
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
    s.fill();
    if (!s.pending.empty()) {
      KeyDecoder::Decoded decoded = s.decoder.decode(s.pending);
      s.pending.erase(s.pending.begin(),
                      s.pending.begin() + static_cast<std::ptrdiff_t>(decoded.used));
      readyWithoutKey = false;
      if (!decoded.key.empty()) return decoded.key;
      continue;  // a key without a key text: take the next one
    }
    if (!wait) return "";
    if (readyWithoutKey && s.inputAtEnd()) s.ended = true;
    if (s.ended) continue;
    readyWithoutKey = s.waitForInput();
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
  // below the screen and its shape back to normal.
  endwin();
  if (!s.lost) writeAll(STDOUT_FILENO, bytes);
  terminal_restore::unregisterTerminal();
  delscreen(s.ncursesScreen);
  s.ncursesScreen = nullptr;
}

}  // namespace ppiterm
