#include "terminal/screen_output.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "terminal/palette.h"
#include "terminal/terminfo.h"
#include "util/utf8.h"

namespace ppiterm {
namespace {

// DECSCUSR's parameter of each shape: 2 steady block, 4 steady underline.
int shapeParameter(CursorShape shape) {
  return shape == CursorShape::kBlock ? 2 : 4;
}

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

// Whether two rows hold the same cells, compared as bytes.
bool sameCells(const ScreenCell* a, const ScreenCell* b) {
  static_assert(std::has_unique_object_representations_v<ScreenCell>);
  return std::memcmp(a, b, sizeof(ScreenCell) * kScreenColumns) == 0;
}

bool isBlank(const ScreenCell& cell) {
  return cell.character == ' ';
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
      {&TerminalCapabilities::cursorDown, "cud1"},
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
    pens_[attribute] = penFor(static_cast<TextAttribute>(attribute));
  }
  // Parameters of one digit make the shortest moves.
  shortestMove_ = terminfo::expand(caps_.cursorAddress, 0, 0).size();
  for (const std::string& move : {caps_.columnAddress, caps_.cursorRight}) {
    if (!move.empty()) shortestMove_ = std::min(shortestMove_, terminfo::expand(move, 1).size());
  }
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
  pen.foreground = static_cast<std::int8_t>(foreground);
  pen.background = static_cast<std::int8_t>(background);
  return pen;
}

// A blank shows only its background: its foreground counts for nothing.
inline bool ScreenOutput::looksSame(const ScreenCell& a, const ScreenCell& b) const {
  if (a == b) return true;
  if (a.character != b.character) return false;
  const Pen& first = penOf(a);
  const Pen& second = penOf(b);
  if (isBlank(a)) return first.background == second.background && first.reverse == second.reverse;
  return first == second;
}

// sgr0 leaves the line-drawing set on some terminals and not on others.
void ScreenOutput::resetAttributes(std::string& out) {
  out += caps_.resetAttributes;
  lineDrawing_.reset();
}

void ScreenOutput::usePen(const Pen& want, bool blank, std::string& out) {
  if (pen_ && *pen_ == want) return;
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
    out += terminfo::expand(caps_.setForeground, want.foreground);
    pen_->foreground = want.foreground;
  }
  if (want.background >= 0 && pen_->background != want.background) {
    out += terminfo::expand(caps_.setBackground, want.background);
    pen_->background = want.background;
  }
}

// The glyph in the terminal's character set, switching the line-drawing set
// on or off first where the encoding uses it.
inline void ScreenOutput::appendGlyph(std::uint8_t code, std::string& out) {
  const GlyphEncoding::Glyph& glyph = glyphs_[code];
  if (glyphs_.usesLineDrawing() && lineDrawing_ != glyph.lineDrawing) {
    out += glyph.lineDrawing ? caps_.enterLineDrawing : caps_.exitLineDrawing;
    lineDrawing_ = glyph.lineDrawing;
  }
  if (glyph.length == 1) {
    out.push_back(glyph.bytes[0]);  // most glyphs, and cheaper than append
  } else {
    out.append(glyph.bytes, glyph.length);
  }
}

// Whether the cells of the screen row `row` from the cursor up to window
// column `column` can be written again in the pen the terminal has, instead
// of a move over them: only printable ASCII, whose byte is its glyph (not
// 0x7F, CP437's house, whose byte would be DEL), and only cells that look
// the same in that pen.
bool ScreenOutput::gapRewritable(const ScreenCell* row, int column) const {
  if (!pen_ || column_ < placement_.left) return false;
  if (glyphs_.usesLineDrawing() && lineDrawing_ != false) return false;
  for (int at = column_; at < column; ++at) {
    const ScreenCell& cell = row[at - placement_.left];
    const Pen& pen = penOf(cell);
    const bool inPen = isBlank(cell)
                           ? pen.background == pen_->background && pen.reverse == pen_->reverse
                           : pen == *pen_;
    if (cell.character < 0x20 || cell.character >= 0x7F || !inPen) return false;
  }
  return true;
}

// The cursor to window `line` and `column` by plain rules, as tmux chooses
// its motions: one line down a line feed (the output is raw, so it keeps the
// column) where the terminal can then move along the line; along the line a
// move to the right or a column address; elsewhere an absolute address. One
// expansion at most. Where the cursor moves right over fewer cells of the
// screen row `row` than the move has bytes, those cells are written again
// instead (fewer than the shortest move without expanding one).
void ScreenOutput::moveTo(int line, int column, const ScreenCell* row, std::string& out) {
  if (line == line_ && column == column_) return;
  const bool alongTheLine = !caps_.cursorRight.empty() || !caps_.columnAddress.empty();
  if (line == line_ + 1 && column_ >= 0 && caps_.cursorDown == "\n" &&
      (column == column_ || alongTheLine)) {
    out += caps_.cursorDown;
    line_ = line;
    if (column == column_) return;
  }
  const bool sameLine = line == line_ && column_ >= 0;
  const auto move = [&] {
    if (sameLine && column > column_ && !caps_.cursorRight.empty()) {
      return terminfo::expand(caps_.cursorRight, column - column_);
    }
    if (sameLine && !caps_.columnAddress.empty()) {
      return terminfo::expand(caps_.columnAddress, column);
    }
    return terminfo::expand(caps_.cursorAddress, line, column);
  };
  const std::size_t gap = sameLine && row != nullptr && column > column_
                              ? static_cast<std::size_t>(column - column_)
                              : 0;
  std::string bytes;
  if (gap >= shortestMove_) bytes = move();
  if (gap > 0 && gap < std::max(shortestMove_, bytes.size()) && gapRewritable(row, column)) {
    for (int at = column_; at < column; ++at) {
      out.push_back(static_cast<char>(row[at - placement_.left].character));
    }
  } else {
    out += bytes.empty() ? move() : bytes;
  }
  line_ = line;
  column_ = column;
}

// Writing the window's last cell scrolls it where the terminal wraps at once
// (am without xenl).
bool ScreenOutput::scrollsAt(int line, int column) const {
  return caps_.wrapsAtBottomRight && line == placement_.windowRows - 1 &&
         column == placement_.windowColumns - 1;
}

// Where writing the window's last cell would scroll it, the cell is painted
// by inserting: its character written one cell to the left, then the cell
// before it inserted in front, which pushes it into place.
bool ScreenOutput::canPaintBottomRight() const {
  return !caps_.insertCharacter.empty() || !caps_.insertCharacters.empty() ||
         (!caps_.enterInsertMode.empty() && !caps_.exitInsertMode.empty());
}

void ScreenOutput::paintBottomRight(const ScreenCell* row, int line, std::string& out) {
  const int column = placement_.windowColumns - 2;
  const ScreenCell& last = row[kScreenColumns - 1];
  const ScreenCell& before = row[kScreenColumns - 2];
  moveTo(line, column, row, out);
  usePen(penOf(last), isBlank(last), out);
  appendGlyph(last.character, out);
  line_ = column_ = -1;  // where the cursor stands now, not every terminal agrees
  moveTo(line, column, row, out);
  const bool insertMode = caps_.insertCharacter.empty() && caps_.insertCharacters.empty();
  if (!caps_.insertCharacter.empty()) {
    out += caps_.insertCharacter;
  } else if (!insertMode) {
    out += terminfo::expand(caps_.insertCharacters, 1);
  }
  usePen(penOf(before), isBlank(before), out);
  if (insertMode) out += caps_.enterInsertMode;
  appendGlyph(before.character, out);
  if (insertMode) out += caps_.exitInsertMode;
  line_ = column_ = -1;
}

// The first column of the blank tail of the screen row `now` that is cleared
// to the end of the line rather than written: blanks of one background that
// reach the window's right edge, where the terminal clears in the current
// background or that is the default; past the row where there is none. Of
// the last two columns a changed cell is written all the same.
int ScreenOutput::blankTail(const ScreenCell* now) const {
  const ScreenCell& last = now[kScreenColumns - 1];
  const Pen& pen = penOf(last);
  if (caps_.clearToLineEnd.empty() || !isBlank(last) ||
      placement_.left + kScreenColumns != placement_.windowColumns ||
      !(caps_.backColourErase || (pen.background < 0 && !pen.reverse))) {
    return kScreenColumns + 1;
  }
  int tail = kScreenColumns;
  while (tail > 1 && looksSame(now[tail - 2], last)) --tail;
  return tail;
}

// The cells of the screen row `now` that look other than `shown` (all of
// them with `all`), at window line `line`, its blank tail cleared; then
// `shown` is the row.
void ScreenOutput::drawRow(const ScreenCell* now, ScreenCell* shown, int line, bool all,
                           std::string& out) {
  if (!all && sameCells(now, shown)) return;
  const int tail = blankTail(now);
  for (int column = 1; column <= kScreenColumns; ++column) {
    const ScreenCell& cell = now[column - 1];
    if (!all && looksSame(cell, shown[column - 1])) continue;
    const int at = placement_.left + column - 1;
    if (column >= tail && column <= kScreenColumns - 2) {
      moveTo(line, at, now, out);
      usePen(penOf(cell), true, out);
      out += caps_.clearToLineEnd;
      break;
    }
    if (column == kScreenColumns && scrollsAt(line, at)) {
      if (canPaintBottomRight()) paintBottomRight(now, line, out);
      break;  // else it stays unwritten
    }
    // Most cells follow the one written before, in its pen: asked here,
    // where it costs less than the calls.
    if (line != line_ || at != column_) moveTo(line, at, now, out);
    const Pen& pen = penOf(cell);
    if (!pen_ || !(*pen_ == pen)) usePen(pen, isBlank(cell), out);
    appendGlyph(cell.character, out);
    ++column_;
  }
  // After the window's last column the terminal's cursor waits to wrap.
  if (column_ >= placement_.windowColumns) line_ = column_ = -1;
  std::copy(now, now + kScreenColumns, shown);
}

// Where the screen fills the window and the terminal clears in the current
// background, a repaint clears in the background of the first row shown.
bool ScreenOutput::clearsInBackground() const {
  return placement_.fillsWindow() && caps_.backColourErase && !caps_.clearScreen.empty();
}

ScreenCell ScreenOutput::repaintBackground(const Screen& screen) const {
  return {' ', screen.at(placement_.firstRow, 1).attribute};
}

// Where a repaint clears in the background: whether the cells shown that are
// not a blank of that background, which a repaint writes, are fewer than the
// cells shown that changed.
bool ScreenOutput::repaintIsShorter(const Screen& screen) const {
  if (!clearsInBackground()) return false;
  int changed = 0;
  for (int row = placement_.firstRow; row <= placement_.lastRow(); ++row) {
    const ScreenCell* now = &screen.at(row, 1);
    const ScreenCell* was = &shown_.at(row, 1);
    if (sameCells(now, was)) continue;
    for (int column = 0; column < kScreenColumns; ++column) {
      if (!looksSame(now[column], was[column])) ++changed;
    }
  }
  if (changed == 0) return false;
  const ScreenCell background = repaintBackground(screen);
  int painted = 0;
  for (int row = placement_.firstRow; row <= placement_.lastRow(); ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!looksSame(screen.at(row, column), background) && ++painted >= changed) return false;
    }
  }
  return true;
}

// Everything anew: where the screen fills the window and the terminal clears
// in the current background, a clear in the screen's background and then
// the cells that are not that background's blank; otherwise a clear in the
// default colours (the margins keep them) and every cell of the screen.
void ScreenOutput::repaint(const Screen& screen, std::string& out) {
  // Where smacs shifts to a second character set (vt100, GNU screen), that
  // set is not the line-drawing one until enacs has made it so.
  if (glyphs_.usesLineDrawing()) out += caps_.enableLineDrawing;
  const bool clearInBackground = clearsInBackground();
  if (clearInBackground) {
    const ScreenCell background = repaintBackground(screen);
    usePen(penOf(background), true, out);
    out += caps_.clearScreen;
    shown_.cells.fill(background);
  } else {
    resetAttributes(out);
    out += caps_.clearScreen;
    pen_ = Pen{};
  }
  line_ = column_ = 0;
  shownValid_ = true;
  for (int row = placement_.firstRow; row <= placement_.lastRow(); ++row) {
    drawRow(&screen.at(row, 1), &shown_.at(row, 1), placement_.top + row - placement_.firstRow,
            !clearInBackground, out);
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
    moveTo(placement_.top + row - placement_.firstRow, placement_.left + column - 1, nullptr, out);
  }
  if (visibility == 1) {
    const int column = std::clamp(cursor.column, 1, kScreenColumns);  // 81 shows at 80
    moveTo(placement_.top + cursor.row - placement_.firstRow, placement_.left + column - 1, nullptr,
           out);
    if (visibility_ != 1) {
      out += caps_.cursorShown;
      if (caps_.linuxCursorShapes) shape_.reset();  // its cnorm sets the default shape
    }
    if (shape_ != cursor.shape) {
      if (!caps_.setCursorShape.empty()) {
        out += terminfo::expand(caps_.setCursorShape, shapeParameter(cursor.shape));
      } else if (caps_.linuxCursorShapes) {
        out += cursor.shape == CursorShape::kBlock ? "\x1b[?6c" : "\x1b[?2c";
      }
      shape_ = cursor.shape;
    }
  }
  visibility_ = visibility;
}

void ScreenOutput::update(const Screen& screen, const ScreenPlacement& placement,
                          std::string& out) {
  if (!(placement == placement_)) {
    placement_ = placement;
    shownValid_ = false;
  }
  if (!cursorShown(screen) && visibility_ != 0) {
    out += caps_.cursorHidden;
    visibility_ = 0;
  }
  if (!shownValid_ || repaintIsShorter(screen)) {
    repaint(screen, out);
  } else {
    for (int row = placement_.firstRow; row <= placement_.lastRow(); ++row) {
      drawRow(&screen.at(row, 1), &shown_.at(row, 1), placement_.top + row - placement_.firstRow,
              false, out);
    }
  }
  placeCursor(screen, out);
}

void ScreenOutput::showNotice(const std::vector<std::string>& lines, int windowRows,
                              int windowColumns, std::string& out) {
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
    const std::string& line = lines[static_cast<std::size_t>(i)];
    const int width = static_cast<int>(utf8::characterCount(line));
    moveTo(top + i, std::max(0, (windowColumns - width) / 2), nullptr, out);
    out += glyphs_.encode(line);
    line_ = column_ = -1;
  }
  shownValid_ = false;
  placement_ = ScreenPlacement{-1, -1};
}

}  // namespace ppiterm
