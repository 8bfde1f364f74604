#include "terminal/screen_output.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "console/cp437_text.h"
#include "terminal/palette.h"
#include "terminal/terminfo.h"
#include "util/utf8.h"

namespace ppiterm {
namespace {

// DECSCUSR's parameter of each shape: 2 steady block, 4 steady underline.
int shapeParameter(CursorShape shape) {
  return shape == CursorShape::kBlock ? 2 : 4;
}

// Changes shorter than this are not worth comparing with a repaint.
constexpr std::size_t kRepaintWorthTrying = 200;
// More expanded capabilities than a 80x25 screen's addresses and colours.
constexpr std::size_t kMostExpanded = 4096;
// Room for a whole screen's update, so that the output grows at most once.
constexpr std::size_t kUsualUpdate = 4096;
// A row's glyphs at four bytes each.
constexpr std::size_t kRunBytes = 4 * kScreenColumns;

// TERM and STY as GNU screen sets them in its windows.
bool inGnuScreenWindow() {
  const char* term = std::getenv("TERM");
  const char* session = std::getenv("STY");
  return term != nullptr && std::string_view(term).starts_with("screen") && session != nullptr &&
         *session != '\0';
}

// A pane of tmux, which sets TMUX there.
bool inTmuxPane() {
  const char* socket = std::getenv("TMUX");
  return socket != nullptr && *socket != '\0';
}

// DECSCUSR, as tmux takes it whatever its panes' entry says.
constexpr const char* kDecscusr = "\x1b[%p1%d q";

// Terminals that obey DECSCUSR although their terminfo entries have no Ss,
// by the first part of the entry's name, as tmux keeps a table of terminal
// features: rxvt and rxvt-unicode, konsole, PuTTY, mintty.
constexpr std::string_view kDecscusrWithoutSs[] = {"rxvt", "konsole", "putty", "mintty"};

bool takesDecscusrWithoutSs(std::string_view name) {
  for (const std::string_view prefix : kDecscusrWithoutSs) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

bool isBlank(const ScreenCell& cell) {
  return cell.character == ' ';
}

// Rows are compared four cells at a time, as 64-bit words, where the cells
// are two bytes each and the machine little-endian: the lowest differing
// bits of two words belong to the first differing cell.
constexpr bool kWordsOfCells = std::endian::native == std::endian::little &&
                               sizeof(ScreenCell) == 2 &&
                               std::has_unique_object_representations_v<ScreenCell>;
constexpr int kCellsPerWord = 4;

std::uint64_t wordAt(const ScreenCell* cells) {
  std::uint64_t word;
  std::memcpy(&word, cells, sizeof word);
  return word;
}

// The first index in [from, to) where the cells differ, or `to`.
int firstDifference(const ScreenCell* now, const ScreenCell* was, int from, int to) {
  if constexpr (kWordsOfCells) {
    for (; from + kCellsPerWord <= to; from += kCellsPerWord) {
      if (const std::uint64_t bits = wordAt(now + from) ^ wordAt(was + from)) {
        return from + std::countr_zero(bits) / 16;
      }
    }
  }
  while (from < to && now[from] == was[from]) ++from;
  return from;
}

// The last index in [from, to) where the cells differ, or from - 1.
int lastDifference(const ScreenCell* now, const ScreenCell* was, int from, int to) {
  if constexpr (kWordsOfCells) {
    for (; to - kCellsPerWord >= from; to -= kCellsPerWord) {
      const int base = to - kCellsPerWord;
      if (const std::uint64_t bits = wordAt(now + base) ^ wordAt(was + base)) {
        return base + (63 - std::countl_zero(bits)) / 16;
      }
    }
  }
  while (to > from && now[to - 1] == was[to - 1]) --to;
  return to - 1;
}

// The first index of the run of cells equal to `cell` that ends at `to`
// (exclusive), not before `from`.
int runStart(const ScreenCell* cells, const ScreenCell& cell, int from, int to) {
  if constexpr (kWordsOfCells) {
    std::uint16_t lane;
    std::memcpy(&lane, &cell, sizeof lane);
    const std::uint64_t pattern = 0x0001'0001'0001'0001ULL * lane;
    while (to - kCellsPerWord >= from && wordAt(cells + to - kCellsPerWord) == pattern) {
      to -= kCellsPerWord;
    }
  }
  while (to > from && cells[to - 1] == cell) --to;
  return to;
}

}  // namespace

TerminalCapabilities TerminalCapabilities::fromTerminfo() {
  struct StringCapability {
    std::string TerminalCapabilities::*member;
    const char* name;
  };
  static constexpr StringCapability kStrings[] = {
      {&TerminalCapabilities::cursorAddress, "cup"},
      {&TerminalCapabilities::columnAddress, "hpa"},
      {&TerminalCapabilities::cursorRight, "cuf"},
      {&TerminalCapabilities::clearScreen, "clear"},
      {&TerminalCapabilities::clearToLineEnd, "el"},
      {&TerminalCapabilities::resetAttributes, "sgr0"},
      {&TerminalCapabilities::bold, "bold"},
      {&TerminalCapabilities::reverse, "rev"},
      {&TerminalCapabilities::setForeground, "setaf"},
      {&TerminalCapabilities::setBackground, "setab"},
      {&TerminalCapabilities::cursorHidden, "civis"},
      {&TerminalCapabilities::cursorShown, "cnorm"},
      {&TerminalCapabilities::setCursorShape, "Ss"},
      {&TerminalCapabilities::insertCharacter, "ich1"},
      {&TerminalCapabilities::insertCharacters, "ich"},
      {&TerminalCapabilities::enterInsertMode, "smir"},
      {&TerminalCapabilities::exitInsertMode, "rmir"},
      {&TerminalCapabilities::lineDrawingCharacters, "acsc"},
      {&TerminalCapabilities::enterLineDrawing, "smacs"},
      {&TerminalCapabilities::exitLineDrawing, "rmacs"},
      {&TerminalCapabilities::enableLineDrawing, "enacs"},
  };
  TerminalCapabilities caps;
  for (const StringCapability& capability : kStrings) {
    caps.*capability.member = terminfo::text(capability.name);
  }
  const int colours = terminfo::number("colors");
  if (!caps.setForeground.empty() && !caps.setBackground.empty()) {
    caps.colours = colours >= 16 ? 16 : colours >= 8 ? 8 : 0;
  }
  caps.backColourErase = terminfo::flag("bce");
  caps.wrapsAtBottomRight = terminfo::flag("am") && !terminfo::flag("xenl");
  if (caps.enterLineDrawing.empty() || caps.exitLineDrawing.empty()) {
    caps.lineDrawingCharacters.clear();
  }
  caps.gnuScreen = inGnuScreenWindow();
  // Where the entry has no Ss, DECSCUSR all the same: tmux's panes have
  // TERM=screen unless told otherwise, and tmux shows the shape on its
  // terminal; GNU screen (4.09) takes it itself, keeps it for a window and
  // sends it to its terminal again when it is attached anew (a shape passed
  // through to the terminal in a device control string would be lost
  // then); and the terminals of the table above.
  if (caps.setCursorShape.empty() &&
      (caps.gnuScreen || inTmuxPane() || takesDecscusrWithoutSs(terminfo::name()))) {
    caps.setCursorShape = kDecscusr;
  }
  // Where neither colours nor bold can set the error box's frame apart:
  // dim, or standout.
  if (caps.colours == 0 && caps.bold.empty()) {
    caps.bold = terminfo::text("dim");
    if (caps.bold.empty()) caps.bold = terminfo::text("smso");
  }
  caps.linuxCursorShapes =
      caps.setCursorShape.empty() && caps.cursorShown.find("\x1b[?0c") != std::string::npos;
  return caps;
}

ScreenOutput::ScreenOutput(TerminalCapabilities capabilities, GlyphEncoding glyphs)
    : caps_(std::move(capabilities)), glyphs_(std::move(glyphs)) {
  for (std::size_t attribute = 0; attribute < pens_.size(); ++attribute) {
    const Pen pen = penFor(static_cast<TextAttribute>(attribute));
    pens_[attribute] = pen;
    looks_[attribute] = looksOf(pen);
    blankLooks_[attribute] = looksOf(pen) & kBlankLooks;
  }
  // Where the terminal's moves take at least this many bytes, fewer cells
  // are always cheaper written again than moved over. Parameters of one
  // digit give the shortest expansions. Without any move (no terminal the
  // program accepts) nothing is rewritten.
  std::size_t shortest = caps_.cursorAddress.empty()
                             ? std::numeric_limits<std::size_t>::max()
                             : terminfo::expand(caps_.cursorAddress, 0, 0).size();
  for (int n = 0; n <= 9; ++n) {
    if (!caps_.columnAddress.empty()) {
      shortest = std::min(shortest, terminfo::expand(caps_.columnAddress, n).size());
    }
    if (!caps_.cursorRight.empty() && n > 0) {
      shortest = std::min(shortest, terminfo::expand(caps_.cursorRight, n).size());
    }
  }
  shortestMove_ =
      shortest == std::numeric_limits<std::size_t>::max() ? 0 : static_cast<int>(shortest);
}

// The background and reverse in the low six bits (all a blank shows), then
// the foreground and bold: -1 (default) to 15 as 0 to 16.
std::uint16_t ScreenOutput::looksOf(const Pen& pen) {
  return static_cast<std::uint16_t>((pen.background + 1) | (pen.reverse ? 0x20 : 0) |
                                    (pen.foreground + 1) << 6 | (pen.bold ? 1 << 11 : 0));
}

// tiparm interprets the capability's little program each time, which costs
// more than the rest of an update's work: each result is worked out once and
// kept, at a place that stays valid until the next update begins (the table
// is bounded there, where no one holds a reference).
std::string_view ScreenOutput::expanded(Parameterised which, int first, int second) const {
  // In the order of Parameterised.
  static constexpr std::string TerminalCapabilities::*kCapability[] = {
      &TerminalCapabilities::cursorAddress,    &TerminalCapabilities::columnAddress,
      &TerminalCapabilities::cursorRight,      &TerminalCapabilities::setForeground,
      &TerminalCapabilities::setBackground,    &TerminalCapabilities::setCursorShape,
      &TerminalCapabilities::insertCharacters,
  };
  const std::string& capability = caps_.*kCapability[static_cast<std::size_t>(which)];
  if (capability.empty()) return {};
  // The addresses and colours of a screen-sized window by their place in a
  // table; the rest, and texts too long for it, by a hash look-up.
  ShortText* kept = nullptr;
  if (which == Parameterised::kCursorAddress) {
    if (first >= 0 && first < kKeptLines && second >= 0 && second < kKeptColumns) {
      if (addresses_.empty()) addresses_.resize(kKeptLines * kKeptColumns);
      kept = &addresses_[static_cast<std::size_t>(first * kKeptColumns + second)];
    }
  } else if (first >= 0 && first < kKeptColumns) {
    std::vector<ShortText>& table = others_[static_cast<std::size_t>(which)];
    if (table.empty()) table.resize(kKeptColumns);
    kept = &table[static_cast<std::size_t>(first)];
  }
  if (kept != nullptr && kept->length != ShortText::kUnknown) {
    return std::string_view(kept->bytes, kept->length);
  }
  const std::uint64_t key = (static_cast<std::uint64_t>(which) << 48) |
                            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(first)) << 24) |
                            static_cast<std::uint32_t>(second);
  if (const auto found = expanded_.find(key); found != expanded_.end()) return found->second;
  std::string text = terminfo::expand(capability, first, second);
  if (kept != nullptr && text.size() < sizeof kept->bytes) {
    std::memcpy(kept->bytes, text.data(), text.size());
    kept->length = static_cast<std::uint8_t>(text.size());
    return std::string_view(kept->bytes, kept->length);
  }
  return expanded_.emplace(key, std::move(text)).first->second;
}

// Bounded even where a huge window's every address has been asked for.
void ScreenOutput::boundExpanded() {
  lastMove_.reset();
  if (expanded_.size() >= kMostExpanded) expanded_.clear();
}

void ScreenOutput::forget() {
  shownValid_ = false;
  lineDrawing_.reset();
  pen_.reset();
  line_ = -1;
  column_ = -1;
  visibility_ = -1;
  shape_.reset();
}

// The PC colours by name: 16 terminal colours where there are, else the 8
// base colours with bold for the bright foregrounds. Without colours what the
// colours mark shows another way: a light grey background (the function-key
// line's) as reverse video, a red foreground (the error box's frame) in bold.
ScreenOutput::Pen ScreenOutput::penFor(TextAttribute attribute) const {
  Pen pen;
  int foreground = kPcToAnsiColour[static_cast<std::size_t>(foregroundOf(attribute))];
  const int background = kPcToAnsiColour[static_cast<std::size_t>(backgroundOf(attribute))];
  if (caps_.colours == 0) {
    constexpr int kRed = 1;
    pen.reverse = background == 7;
    pen.bold = (foreground & 7) == kRed && !pen.reverse;
    return pen;
  }
  if (caps_.colours < 16 && foreground >= 8) {
    pen.bold = true;
    foreground &= 7;
  }
  pen.foreground = foreground;
  pen.background = background;
  return pen;
}

// A blank shows only its background: its foreground counts for nothing.
bool ScreenOutput::looksSame(const ScreenCell& a, const ScreenCell& b) const {
  if (a == b) return true;
  if (a.character != b.character) return false;
  const auto& looks = isBlank(a) ? blankLooks_ : looks_;
  return looks[a.attribute] == looks[b.attribute];
}

// sgr0 leaves the line-drawing set on some terminals and not on others.
void ScreenOutput::resetAttributes(std::string& out) {
  out += caps_.resetAttributes;
  lineDrawing_.reset();
}

// The glyph in the terminal's character set, switching the line-drawing set
// on or off first where the encoding uses it.
void ScreenOutput::appendGlyph(std::uint8_t code, std::string& out) {
  const GlyphEncoding::Glyph& glyph = glyphs_[code];
  if (glyphs_.usesLineDrawing() && lineDrawing_ != glyph.lineDrawing) {
    out += glyph.lineDrawing ? caps_.enterLineDrawing : caps_.exitLineDrawing;
    lineDrawing_ = glyph.lineDrawing;
  }
  if (glyph.length == 1) {
    out.push_back(glyph.bytes[0]);  // most glyphs: no call to append
  } else {
    out.append(glyph.bytes, glyph.length);
  }
}

void ScreenOutput::usePen(const Pen& want, bool blank, std::string& out) {
  if (pen_ && *pen_ == want) return;  // most cells: the pen of the cell before
  bool reset = !pen_ || pen_->reverse != want.reverse || (!blank && pen_->bold && !want.bold);
  // Back to a default colour: only sgr0 does that on every terminal.
  reset = reset || (want.background < 0 && pen_->background >= 0) ||
          (!blank && want.foreground < 0 && pen_->foreground >= 0);
  if (reset) {
    resetAttributes(out);
    pen_ = Pen{};
  }
  if (want.reverse && !pen_->reverse) {
    out += caps_.reverse;
    pen_->reverse = true;
  }
  if (!blank && want.bold && !pen_->bold) {
    out += caps_.bold;
    pen_->bold = true;
  }
  if (!blank && want.foreground >= 0 && pen_->foreground != want.foreground) {
    out += expanded(Parameterised::kForeground, want.foreground);
    pen_->foreground = want.foreground;
  }
  if (want.background >= 0 && pen_->background != want.background) {
    out += expanded(Parameterised::kBackground, want.background);
    pen_->background = want.background;
  }
}

// The shortest of the moves the terminal has: an absolute address, a column
// address or a move to the right on the same line.
std::string_view ScreenOutput::moveBytes(int line, int column) const {
  if (line == line_ && column == column_) return {};
  // rewriteGap asks first, then the move itself: the same answer.
  const Move asked{line, column, line_, column_};
  if (lastMove_ == asked) return lastMoveBytes_;
  lastMove_ = asked;
  lastMoveBytes_ = shortestMoveBytes(line, column);
  return lastMoveBytes_;
}

std::string_view ScreenOutput::shortestMoveBytes(int line, int column) const {
  std::string_view best = expanded(Parameterised::kCursorAddress, line, column);
  if (line == line_ && column_ >= 0) {
    const std::string_view columnMove = expanded(Parameterised::kColumnAddress, column);
    if (!columnMove.empty() && columnMove.size() < best.size()) best = columnMove;
    if (column > column_) {
      const std::string_view right = expanded(Parameterised::kCursorRight, column - column_);
      if (!right.empty() && right.size() < best.size()) best = right;
    }
  }
  return best;
}

void ScreenOutput::moveTo(int line, int column, std::string& out) {
  if (line == line_ && column == column_) return;
  out += moveBytes(line, column);
  line_ = line;
  column_ = column;
}

// The `count` cells are plain characters that look as they are in the pen
// the terminal has: printable ASCII, whose byte is its glyph (not 0x7F,
// CP437's house, whose byte would be DEL).
bool ScreenOutput::gapInPen(const ScreenCell* cells, int count) const {
  const std::uint16_t penLooks = looksOf(*pen_);
  for (int i = 0; i < count; ++i) {
    const ScreenCell& cell = cells[i];
    if (cell.character >= 0x7F || cell.character < 0x20) return false;
    const bool samePen = isBlank(cell) ? blankLooks_[cell.attribute] == (penLooks & kBlankLooks)
                                       : looks_[cell.attribute] == penLooks;
    if (!samePen) return false;
  }
  return true;
}

// How many unchanged cells of the row `cells` between the cursor and window
// column `toColumn` are written again instead of moved over: all of them
// where they are plain characters in the colours already set and fewer than
// the move's bytes; else none. Fewer than any move takes need no move worked
// out; with `workOutMove` false longer gaps are left to the caller.
int ScreenOutput::gapToRewrite(const ScreenCell* cells, int line, int toColumn,
                               bool workOutMove) const {
  if (line != line_ || !pen_ || column_ < placement_.left || column_ >= toColumn) return 0;
  if (glyphs_.usesLineDrawing() && lineDrawing_ != false) return 0;
  const int count = toColumn - column_;
  if (count >= shortestMove_ &&
      (!workOutMove || static_cast<std::size_t>(count) >= moveBytes(line, toColumn).size())) {
    return 0;
  }
  return gapInPen(cells + (column_ - placement_.left), count) ? count : 0;
}

// The gap's characters, from the cursor on, into `to`.
void ScreenOutput::appendGap(const ScreenCell* cells, int count, char* to) const {
  const ScreenCell* gap = cells + (column_ - placement_.left);
  for (int i = 0; i < count; ++i) to[i] = static_cast<char>(gap[i].character);
}

// Instead of moving over a few unchanged cells, writes them again where that
// is shorter.
void ScreenOutput::rewriteGap(const Screen& screen, int row, int line, int toColumn,
                              std::string& out) {
  const ScreenCell* cells = &screen.at(row, 1);
  const int count = gapToRewrite(cells, line, toColumn, true);
  if (count == 0) return;
  const std::size_t end = out.size();
  out.resize(end + static_cast<std::size_t>(count));
  appendGap(cells, count, out.data() + end);
  column_ = toColumn;
}

// Where writing the window's last cell would scroll it (am without xenl),
// the cell is painted by inserting: its character written one cell to the
// left, then the cell before it inserted in front, which pushes it into place.
bool ScreenOutput::canPaintBottomRight() const {
  return !caps_.insertCharacter.empty() || !caps_.insertCharacters.empty() ||
         (!caps_.enterInsertMode.empty() && !caps_.exitInsertMode.empty());
}

void ScreenOutput::insertCell(const ScreenCell& cell, std::string& out) {
  const bool insertMode = caps_.insertCharacter.empty() && caps_.insertCharacters.empty();
  if (!caps_.insertCharacter.empty()) {
    out += caps_.insertCharacter;
  } else if (!insertMode) {
    out += expanded(Parameterised::kInsertCharacters, 1);
  }
  usePen(penOf(cell), isBlank(cell), out);
  if (insertMode) out += caps_.enterInsertMode;
  appendGlyph(cell.character, out);
  if (insertMode) out += caps_.exitInsertMode;
}

void ScreenOutput::paintBottomRight(const Screen& screen, int row, int line, std::string& out) {
  const int last = placement_.windowColumns - 1;
  const ScreenCell& lastCell = screen.at(row, kScreenColumns);
  const ScreenCell& before = screen.at(row, kScreenColumns - 1);
  moveTo(line, last - 1, out);
  usePen(penOf(lastCell), isBlank(lastCell), out);
  appendGlyph(lastCell.character, out);
  line_ = column_ = -1;  // where the cursor stands now, not every terminal agrees
  moveTo(line, last - 1, out);
  insertCell(before, out);
  line_ = column_ = -1;
  shown_.at(row, kScreenColumns - 1) = before;
  shown_.at(row, kScreenColumns) = lastCell;
}

void ScreenOutput::writeCell(const ScreenCell& cell, int line, int column, std::string& out) {
  // Where the last cell of the window would scroll it, it stays unwritten.
  if (caps_.wrapsAtBottomRight && line == placement_.windowRows - 1 &&
      column == placement_.windowColumns - 1) {
    return;
  }
  moveTo(line, column, out);
  usePen(penOf(cell), isBlank(cell), out);
  appendGlyph(cell.character, out);
  ++column_;
  // After the last column the terminal's cursor waits to wrap: unknown.
  if (column_ >= placement_.windowColumns) line_ = column_ = -1;
}

// The cells of `row` that differ from what the terminal shows (all of them
// when repainting). A blank tail of one background, where the screen reaches
// the window's right edge, is cleared to the end of the line instead, where
// the terminal clears in the current background or that is the default.
void ScreenOutput::drawRow(const Screen& screen, int row, bool repaint, std::string& out) {
  // Of a changed row only the columns from its first to its last changed
  // cell are looked at.
  static_assert(std::has_unique_object_representations_v<ScreenCell>);
  const ScreenCell* now = &screen.cells[Screen::index(row, 1)];
  ScreenCell* was = &shown_.cells[Screen::index(row, 1)];
  int from = 1;
  int to = kScreenColumns;
  if (!repaint) {
    from = firstDifference(now, was, 0, kScreenColumns) + 1;
    if (from > kScreenColumns) return;
    to = lastDifference(now, was, from - 1, kScreenColumns) + 1;
  }
  const int line = placement_.top + row - placement_.firstRow;
  const ScreenCell& last = now[kScreenColumns - 1];
  const Pen tailPen = penOf(last);
  const bool clearable = !caps_.clearToLineEnd.empty() &&
                         placement_.left + kScreenColumns == placement_.windowColumns &&
                         (caps_.backColourErase || (tailPen.background < 0 && !tailPen.reverse));
  // The blank tail's first column, as far as it matters: not before `from`.
  int tail = kScreenColumns + 1;
  if (clearable && isBlank(last)) {
    tail = runStart(now, last, from - 1, kScreenColumns) + 1;
    while (tail > from && looksSame(now[tail - 2], last)) --tail;
  }
  // The glyphs of a run of cells written straight away gather here and go
  // into `out` in one piece, before anything else is written.
  char run[kRunBytes];
  std::size_t runLength = 0;
  int penAttribute = -1;  // an attribute whose pen the terminal has, found so in this row
  const auto flush = [&] {
    out.append(run, runLength);
    runLength = 0;
  };
  // What the terminal shows of the row once it is drawn: the row as it is
  // now, also where a cell differs only in what does not show (a blank's
  // foreground), so that the row compares equal next time. Cells beyond
  // `to` are so already.
  const auto settle = [&] {
    std::memcpy(static_cast<void*>(was + (from - 1)), now + (from - 1),
                sizeof(ScreenCell) * static_cast<std::size_t>(kScreenColumns + 1 - from));
  };
  // The next column from index `column` on that must be written: cells as
  // shown are skipped a word at a time, cells that only look different one
  // by one.
  const auto next = [&](int column) {
    if (repaint) return column + 1;
    while (column < to) {
      const ScreenCell& cell = now[column];
      const ScreenCell& shown = was[column];
      if (cell == shown) {
        column = firstDifference(now, was, column, to);
      } else if (!looksSame(shown, cell)) {
        return column + 1;
      } else {
        ++column;
      }
    }
    return to + 1;
  };
  for (int column = repaint ? from : next(from - 1); column <= to; column = next(column)) {
    const ScreenCell& cell = now[column - 1];
    if (clearable && column >= tail && kScreenColumns - column >= 2) {
      flush();
      moveTo(line, placement_.left + column - 1, out);
      usePen(tailPen, true, out);
      out += caps_.clearToLineEnd;
      settle();
      return;
    }
    if (column == kScreenColumns && caps_.wrapsAtBottomRight && line == placement_.windowRows - 1 &&
        placement_.left + kScreenColumns == placement_.windowColumns && canPaintBottomRight()) {
      flush();
      paintBottomRight(screen, row, line, out);
      settle();
      return;
    }
    const int at = placement_.left + column - 1;
    const bool scrollsAtBottomRight = caps_.wrapsAtBottomRight &&
                                      line == placement_.windowRows - 1 &&
                                      at == placement_.windowColumns - 1;
    // A gap shorter than any move, written again into the run: the run goes
    // on without working out the move. (Most cells have none: the cursor is
    // already on them, which is asked here without the call.)
    if (const int gap = at > column_ ? gapToRewrite(now, line, at, false) : 0) {
      if (runLength + static_cast<std::size_t>(gap) > kRunBytes) flush();
      appendGap(now, gap, run + runLength);
      runLength += static_cast<std::size_t>(gap);
      column_ = at;
    }
    if (line == line_ && at == column_ && !scrollsAtBottomRight && !glyphs_.usesLineDrawing() &&
        (cell.attribute == penAttribute || (pen_ && *pen_ == penOf(cell)))) {
      penAttribute = cell.attribute;  // the pen is this attribute's until another write
      // Most cells of a run: the cursor already here, the pen already this
      // cell's; what writeCell would write, without asking again. A glyph's
      // four bytes are copied whole (the unused ones are zero), its length
      // counted.
      const auto append = [&](const ScreenCell& written) {
        const GlyphEncoding::Glyph& glyph = glyphs_[written.character];
        if (runLength + sizeof glyph.bytes > kRunBytes) flush();
        std::memcpy(run + runLength, glyph.bytes, sizeof glyph.bytes);
        runLength += glyph.length;
      };
      append(cell);
      if (++column_ >= placement_.windowColumns) line_ = column_ = -1;
      // The cells after it that show another character in the same
      // attribute, short of the row's last cell and of a blank tail to be
      // cleared: what the checks above would decide for each, decided once.
      if (!repaint && line_ >= 0) {
        const int stop = std::min({to, kScreenColumns - 1, clearable ? tail - 1 : to});
        int written = column;
        while (written < stop) {
          const ScreenCell& following = now[written];
          if (following.attribute != cell.attribute ||
              following.character == was[written].character) {
            break;
          }
          append(following);
          ++written;
        }
        column_ += written - column;
        column = written;
      }
    } else {
      penAttribute = -1;
      flush();
      rewriteGap(screen, row, line, at, out);
      writeCell(cell, line, at, out);
    }
  }
  flush();
  settle();
}

// Everything anew: where the screen fills the window and the terminal clears
// in the current background, a clear in the screen's background and then
// the cells that are not that background's blank; otherwise a clear in the
// default colours (the margins keep them) and every cell of the screen.
std::string ScreenOutput::repaint(const Screen& screen) {
  std::string out;
  // Where smacs shifts to a second character set (vt100, GNU screen), that
  // set is not the line-drawing one until enacs has made it so.
  if (glyphs_.usesLineDrawing()) out += caps_.enableLineDrawing;
  const bool clearInBackground =
      placement_.fillsWindow() && caps_.backColourErase && !caps_.clearScreen.empty();
  if (clearInBackground) {
    const ScreenCell background{' ', screen.at(placement_.firstRow, 1).attribute};
    usePen(penOf(background), true, out);
    out += caps_.clearScreen;
    shown_.cells.fill(background);
  } else {
    resetAttributes(out);
    out += caps_.clearScreen;
    pen_ = Pen{};
  }
  line_ = column_ = 0;
  for (int row = placement_.firstRow; row <= placement_.lastRow(); ++row) {
    drawRow(screen, row, !clearInBackground, out);
  }
  shownValid_ = true;
  return out;
}

// Most rows of an update are as shown: one comparison of the row's bytes,
// without the call.
void ScreenOutput::changes(const Screen& screen, std::string& out) {
  // Five rows in one comparison, then each row of five that differ: a long
  // comparison costs much less per byte than many short ones.
  constexpr int kRowsAtOnce = 5;
  constexpr std::size_t kRowBytes = sizeof(ScreenCell) * kScreenColumns;
  const auto rowsEqual = [&](int row, int count) {
    const std::size_t first = Screen::index(row, 1);
    return std::memcmp(&screen.cells[first], &shown_.cells[first],
                       kRowBytes * static_cast<std::size_t>(count)) == 0;
  };
  for (int block = placement_.firstRow; block <= placement_.lastRow(); block += kRowsAtOnce) {
    const int rows = std::min(kRowsAtOnce, placement_.lastRow() + 1 - block);
    if (rowsEqual(block, rows)) continue;
    for (int row = block; row < block + rows; ++row) {
      if (!rowsEqual(row, 1)) drawRow(screen, row, false, out);
    }
  }
}

bool ScreenOutput::cursorShown(const Screen& screen) const {
  const Cursor& cursor = screen.cursor;
  return cursor.visible && cursor.row >= placement_.firstRow && cursor.row <= placement_.lastRow();
}

// The cursor last, where it is shown: its cell, its visibility, its shape.
void ScreenOutput::placeCursor(const Screen& screen, std::string& out) {
  const Cursor& cursor = screen.cursor;
  const int visibility = cursorShown(screen) ? 1 : 0;
  if (visibility == 0 && caps_.cursorHidden.empty()) {
    // A terminal that cannot hide the cursor (vt100, ansi) shows it where
    // the screen has it, not wherever the last cell written left it.
    const int row = std::clamp(cursor.row, placement_.firstRow, placement_.lastRow());
    const int column = std::clamp(cursor.column, 1, kScreenColumns);
    moveTo(placement_.top + row - placement_.firstRow, placement_.left + column - 1, out);
  }
  if (visibility == 1) {
    const int column = std::clamp(cursor.column, 1, kScreenColumns);  // 81 shows at 80
    moveTo(placement_.top + cursor.row - placement_.firstRow, placement_.left + column - 1, out);
    if (visibility_ != 1) {
      out += caps_.cursorShown;
      if (caps_.linuxCursorShapes) shape_.reset();  // its cnorm sets the default shape
    }
    if (shape_ != cursor.shape) {
      if (!caps_.setCursorShape.empty()) {
        out += expanded(Parameterised::kCursorShape, shapeParameter(cursor.shape));
      } else if (caps_.linuxCursorShapes) {
        out += cursor.shape == CursorShape::kBlock ? "\x1b[?6c" : "\x1b[?2c";
      }
      shape_ = cursor.shape;
    }
  }
  visibility_ = visibility;
}

// The changes, or a repaint where that is shorter: both from the same state.
// A repaint reads nothing of what was shown but the pen and the character
// set, so only they are kept for it: no copy of the screen on every update.
void ScreenOutput::cheapestChanges(const Screen& screen, std::string& out) {
  const std::optional<Pen> penBefore = pen_;
  const std::optional<bool> lineDrawingBefore = lineDrawing_;
  const std::size_t start = out.size();
  changes(screen, out);
  const std::size_t diffSize = out.size() - start;
  if (!placement_.fillsWindow() || !caps_.backColourErase || diffSize <= kRepaintWorthTrying) {
    return;
  }
  const Drawing afterChanges = drawing();
  pen_ = penBefore;
  lineDrawing_ = lineDrawingBefore;
  std::string full = repaint(screen);
  if (full.size() < diffSize) {
    out.resize(start);
    out += full;
    return;
  }
  restore(afterChanges);
}

ScreenOutput::Drawing ScreenOutput::drawing() const {
  return {shown_, pen_, lineDrawing_, line_, column_};
}

void ScreenOutput::restore(const Drawing& drawing) {
  shown_ = drawing.shown;
  pen_ = drawing.pen;
  lineDrawing_ = drawing.lineDrawing;
  line_ = drawing.line;
  column_ = drawing.column;
}

void ScreenOutput::update(const Screen& screen, const ScreenPlacement& placement,
                          std::string& out) {
  boundExpanded();
  out.reserve(out.size() + kUsualUpdate);
  if (!(placement == placement_)) {
    placement_ = placement;
    shownValid_ = false;
  }
  if (!cursorShown(screen) && visibility_ != 0) {
    out += caps_.cursorHidden;
    visibility_ = 0;
  }

  if (shownValid_) {
    cheapestChanges(screen, out);
  } else {
    out += repaint(screen);
  }
  placeCursor(screen, out);
}

void ScreenOutput::showNotice(const std::vector<std::string>& lines, int windowRows,
                              int windowColumns, std::string& out) {
  boundExpanded();
  if (visibility_ != 0) out += caps_.cursorHidden;
  visibility_ = 0;
  resetAttributes(out);
  out += caps_.clearScreen;
  if (glyphs_.usesLineDrawing()) {
    out += caps_.exitLineDrawing;
    lineDrawing_ = false;
  }
  pen_ = Pen{};
  line_ = column_ = 0;
  const int count = static_cast<int>(lines.size());
  const int top = std::max(0, (windowRows - count) / 2);
  for (int i = 0; i < count && top + i < windowRows; ++i) {
    const int width = static_cast<int>(utf8::characterCount(lines[static_cast<std::size_t>(i)]));
    moveTo(top + i, std::max(0, (windowColumns - width) / 2), out);
    out += glyphs_.encode(lines[static_cast<std::size_t>(i)]);
    line_ = column_ = -1;
  }
  shownValid_ = false;
  placement_ = ScreenPlacement{-1, -1};
}

}  // namespace ppiterm
