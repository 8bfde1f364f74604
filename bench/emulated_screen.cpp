/*
 * Runs terminal output through libvterm and turns the resulting state into plain snapshots that
 * can be compared. Bytes go in through feed(); cells, cursor position and pen are read from
 * libvterm on request, while cursor visibility and shape arrive by callback and are remembered
 * until a snapshot is taken. The comparison functions judge cells by how they look, not by whether
 * their attributes are identical.
 */
#include "emulated_screen.h"

#include <vterm.h>

#include <algorithm>

namespace ppiterm::bench {

namespace {

// The defaults are tested first, because libvterm flags them in addition to the colour's type. The
// bit above the three components keeps direct colours apart from the palette: direct black becomes
// 0x1000000, not index 0.
int paletteIndex(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  // Direct colours get numbers of their own above the palette.
  return 0x1000000 | (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

}  // namespace

// Kept outside the unnamed namespace, because the friend declaration in EmulatedScreen names this
// struct in ppiterm::bench. `user` is the EmulatedScreen its constructor registered.
struct EmulatedScreenCallbacks {
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* screen = static_cast<EmulatedScreen*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) screen->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) screen->cursorShape_ = value->number;
    return 1;
  }
  // Drops what the terminal would send back to the program, such as answers to queries.
  static void output(const char*, std::size_t, void*) {}
};

namespace {

// The entries are positional, and setTermProp has to stay in the fourth slot. The other events are
// not needed, because cells and cursor position are read on demand.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, &EmulatedScreenCallbacks::setTermProp,
    nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

bool sameLook(const Cell& a, const Cell& b) {
  const bool plainA = a.blank() && !a.pen.underline && !a.pen.strike;
  const bool plainB = b.blank() && !b.pen.underline && !b.pen.strike;
  // If only one of the two is a plain blank they differ; if both are, the background decides. An
  // empty cell and a space with another foreground therefore look the same.
  if (plainA || plainB)
    return plainA && plainB && a.pen.shownBackground() == b.pen.shownBackground();
  // Reverse counts only through the shown colours, so 1 on 4 equals a reversed 4 on 1.
  return a.text == b.text && a.pen.shownForeground() == b.pen.shownForeground() &&
         a.pen.shownBackground() == b.pen.shownBackground() && a.pen.bold == b.pen.bold &&
         a.pen.underline == b.pen.underline && a.pen.italic == b.pen.italic &&
         a.pen.blink == b.pen.blink && a.pen.strike == b.pen.strike;
}

bool sameCells(const Snapshot& a, const Snapshot& b) {
  // The sizes must match before the cells are compared, since the loop uses one index for both
  // vectors.
  if (a.rows != b.rows || a.columns != b.columns) return false;
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    if (!sameLook(a.cells[i], b.cells[i])) return false;
  }
  return true;
}

// The pen is not compared: it affects later output, not what is visible now.
bool sameScreen(const Snapshot& a, const Snapshot& b) {
  return sameCells(a, b) && a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn &&
         a.cursorVisible == b.cursorVisible && a.cursorShape == b.cursorShape;
}

EmulatedScreen::EmulatedScreen(int rows, int columns) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &EmulatedScreenCallbacks::output, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  // Registered before the reset, so that properties libvterm reports during it reach the members.
  // libvterm keeps the `this` pointer, so the object must stay at its address.
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

EmulatedScreen::~EmulatedScreen() {
  // This also frees the screen obtained from the terminal, so screen_ needs no release of its own.
  vterm_free(vterm_);
}

// libvterm keeps its parser state between calls, so an escape sequence may be split across two of
// them.
void EmulatedScreen::feed(std::string_view bytes) {
  vterm_input_write(vterm_, bytes.data(), bytes.size());
}

Snapshot EmulatedScreen::snapshot() const {
  return snapshotOf(vterm_, cursorVisible_, cursorShape_);
}

namespace {

Cell cellOf(VTermScreen* screen, int row, int column) {
  VTermScreenCell vcell{};
  vterm_screen_get_cell(screen, VTermPos{row, column}, &vcell);
  Cell cell;
  // The list ends at a zero or when the array is full. A cell that was never written has a zero
  // first, which gives empty text and thus a blank.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vcell.chars[i] != 0; ++i) {
    cell.text.push_back(static_cast<char32_t>(vcell.chars[i]));
  }
  cell.pen.foreground = paletteIndex(vcell.fg);
  cell.pen.background = paletteIndex(vcell.bg);
  cell.pen.bold = vcell.attrs.bold != 0;
  cell.pen.underline = vcell.attrs.underline != 0;
  cell.pen.italic = vcell.attrs.italic != 0;
  cell.pen.blink = vcell.attrs.blink != 0;
  cell.pen.reverse = vcell.attrs.reverse != 0;
  cell.pen.strike = vcell.attrs.strike != 0;
  return cell;
}

}  // namespace

Snapshot snapshotOf(VTerm* vterm, bool cursorVisible, int cursorShape) {
  Snapshot shot;
  vterm_get_size(vterm, &shot.rows, &shot.columns);
  VTermScreen* screen = vterm_obtain_screen(vterm);
  shot.cells.reserve(static_cast<std::size_t>(shot.rows * shot.columns));
  // Row by row, the order in which Snapshot::at() computes its index.
  for (int row = 0; row < shot.rows; ++row) {
    for (int column = 0; column < shot.columns; ++column) {
      shot.cells.push_back(cellOf(screen, row, column));
    }
  }
  VTermState* state = vterm_obtain_state(vterm);
  VTermPos cursor{};
  vterm_state_get_cursorpos(state, &cursor);
  shot.cursorRow = cursor.row;
  shot.cursorColumn = cursor.col;
  shot.cursorVisible = cursorVisible;
  shot.cursorShape = cursorShape;
  VTermValue value{};
  auto flag = [&](VTermAttr attr) {
    vterm_state_get_penattr(state, attr, &value);
    // VTermValue is a union, and the underline attribute is delivered as a number while the other
    // flags are booleans, so the matching member has to be read.
    return attr == VTERM_ATTR_UNDERLINE ? value.number != 0 : value.boolean != 0;
  };
  shot.pen.bold = flag(VTERM_ATTR_BOLD);
  shot.pen.underline = flag(VTERM_ATTR_UNDERLINE);
  shot.pen.italic = flag(VTERM_ATTR_ITALIC);
  shot.pen.blink = flag(VTERM_ATTR_BLINK);
  shot.pen.reverse = flag(VTERM_ATTR_REVERSE);
  shot.pen.strike = flag(VTERM_ATTR_STRIKE);
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
  shot.pen.foreground = paletteIndex(value.color);
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
  shot.pen.background = paletteIndex(value.color);
  return shot;
}

bool cursorAt(VTerm* vterm, const Snapshot& target) {
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm), &cursor);
  return cursor.row == target.cursorRow && cursor.col == target.cursorColumn;
}

// Reads the cells straight from the terminal and stops at the first difference, without building a
// snapshot. An empty list gives true.
bool showsCells(VTerm* vterm, const Snapshot& target, const std::vector<int>* cells) {
  VTermScreen* screen = vterm_obtain_screen(vterm);
  auto same = [&](int index) {
    // The index is split by the target's width, so the terminal must be equally wide. With 80
    // columns, index 165 is row 2, column 5.
    return sameLook(cellOf(screen, index / target.columns, index % target.columns),
                    target.cells[static_cast<std::size_t>(index)]);
  };
  if (cells != nullptr) return std::all_of(cells->begin(), cells->end(), same);
  for (int index = 0; index < static_cast<int>(target.cells.size()); ++index) {
    if (!same(index)) return false;
  }
  return true;
}

}  // namespace ppiterm::bench
