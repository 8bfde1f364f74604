#include "e2e/emulated_terminal.h"

#include <algorithm>
#include <utility>

#include "console/cp437_text.h"
#include "terminal/palette.h"
#include "util/utf8.h"

namespace ppiterm {

struct EmulatedTerminalCallbacks {
  static int bell(void* user) {
    ++static_cast<EmulatedTerminal*>(user)->bells_;
    return 1;
  }
  static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* terminal = static_cast<EmulatedTerminal*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        terminal->cursorVisible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        terminal->cursorShape_ = value->number;
        break;
      case VTERM_PROP_ALTSCREEN:
        terminal->altScreen_ = value->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }
  static void output(const char* bytes, std::size_t length, void* user) {
    auto* terminal = static_cast<EmulatedTerminal*>(user);
    if (terminal->answer_) terminal->answer_(std::string_view(bytes, length));
  }
};

namespace {

const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                                  // damage
    nullptr,                                  // moverect
    nullptr,                                  // movecursor
    &EmulatedTerminalCallbacks::setTermProp,  // settermprop
    &EmulatedTerminalCallbacks::bell,         // bell
    nullptr,                                  // resize
    nullptr,                                  // sb_pushline
    nullptr,                                  // sb_popline
};

int paletteIndex(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  // Direct colours get numbers of their own above the palette.
  return 0x1000000 | (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

// The PC colour of an ANSI colour number, or -1.
int pcColourOfAnsi(int ansi) {
  for (int pc = 0; pc < 16; ++pc) {
    if (kPcToAnsiColour[static_cast<std::size_t>(pc)] == ansi) return pc;
  }
  return -1;
}

// PC palette number of a libvterm colour; `fallback` for the default colour.
int pcColour(const VTermColor& colour, bool bold, int fallback) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return fallback;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return fallback;
  int index = colour.indexed.idx;
  // On an 8-colour terminal bright foregrounds are drawn as bold base colours.
  if (bold && index < 8) index += 8;
  const int pc = index < 16 ? pcColourOfAnsi(index) : -1;
  return pc < 0 ? fallback : pc;
}

}  // namespace

bool sameLook(const Cell& a, const Cell& b) {
  const bool plainA = a.blank() && !a.pen.underline && !a.pen.strike;
  const bool plainB = b.blank() && !b.pen.underline && !b.pen.strike;
  if (plainA || plainB)
    return plainA && plainB && a.pen.shownBackground() == b.pen.shownBackground();
  return a.text == b.text && a.pen.shownForeground() == b.pen.shownForeground() &&
         a.pen.shownBackground() == b.pen.shownBackground() && a.pen.bold == b.pen.bold &&
         a.pen.underline == b.pen.underline && a.pen.italic == b.pen.italic &&
         a.pen.blink == b.pen.blink && a.pen.strike == b.pen.strike;
}

bool sameCells(const Snapshot& a, const Snapshot& b) {
  if (a.rows != b.rows || a.columns != b.columns) return false;
  for (std::size_t i = 0; i < a.cells.size(); ++i) {
    if (!sameLook(a.cells[i], b.cells[i])) return false;
  }
  return true;
}

bool sameScreen(const Snapshot& a, const Snapshot& b) {
  return sameCells(a, b) && a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn &&
         a.cursorVisible == b.cursorVisible && a.cursorShape == b.cursorShape;
}

EmulatedTerminal::EmulatedTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &EmulatedTerminalCallbacks::output, this);
  screen_ = vterm_obtain_screen(vterm_);
  // With the alternate screen a program that switches back at its end shows
  // the old contents again, as a real terminal does.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

EmulatedTerminal::~EmulatedTerminal() {
  vterm_free(vterm_);
}

// A read from the pseudo-terminal may end inside a UTF-8 character; libvterm
// would show its first bytes as U+FFFD and drop the rest, so they wait for
// the next bytes.
void EmulatedTerminal::feed(std::string_view bytes) {
  std::string data = std::move(heldBack_);
  data.append(bytes);
  heldBack_.clear();
  std::size_t lead = data.size();
  while (lead > 0 && data.size() - lead < 4 &&
         (static_cast<unsigned char>(data[lead - 1]) & 0xC0) == 0x80) {
    --lead;
  }
  if (lead > 0) {
    const auto first = static_cast<unsigned char>(data[lead - 1]);
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (length > data.size() - lead + 1) {
      heldBack_ = data.substr(lead - 1);
      data.resize(lead - 1);
    }
  }
  vterm_input_write(vterm_, data.data(), data.size());
}

void EmulatedTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
}

void EmulatedTerminal::press(int key, int modifiers) {
  vterm_keyboard_key(vterm_, static_cast<VTermKey>(key), static_cast<VTermModifier>(modifiers));
}

VTermScreenCell EmulatedTerminal::rawCell(int row, int column) const {
  VTermScreenCell vcell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &vcell);
  return vcell;
}

ScreenCell EmulatedTerminal::cell(int row, int column) const {
  return cellOfEmulated(rawCell(row, column));
}

std::string EmulatedTerminal::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    const VTermScreenCell vcell = rawCell(row, column);
    utf8::append(text, vcell.chars[0] ? vcell.chars[0] : U' ');
  }
  return text;
}

int EmulatedTerminal::cursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

int EmulatedTerminal::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

Cell EmulatedTerminal::snapshotCell(int row, int column) const {
  const VTermScreenCell vcell = rawCell(row + 1, column + 1);
  Cell cell;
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

Snapshot EmulatedTerminal::snapshot() const {
  Snapshot shot;
  shot.rows = rows_;
  shot.columns = columns_;
  shot.cells.reserve(static_cast<std::size_t>(shot.rows * shot.columns));
  for (int row = 0; row < shot.rows; ++row) {
    for (int column = 0; column < shot.columns; ++column) {
      shot.cells.push_back(snapshotCell(row, column));
    }
  }
  VTermState* state = vterm_obtain_state(vterm_);
  VTermPos cursor{};
  vterm_state_get_cursorpos(state, &cursor);
  shot.cursorRow = cursor.row;
  shot.cursorColumn = cursor.col;
  shot.cursorVisible = cursorVisible_;
  shot.cursorShape = cursorShape_;
  VTermValue value{};
  auto flag = [&](VTermAttr attr) {
    vterm_state_get_penattr(state, attr, &value);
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

bool EmulatedTerminal::cursorAt(const Snapshot& target) const {
  return cursorRow() - 1 == target.cursorRow && cursorColumn() - 1 == target.cursorColumn;
}

bool EmulatedTerminal::shows(const Snapshot& target, const std::vector<int>* cells) const {
  auto same = [&](int index) {
    return sameLook(snapshotCell(index / target.columns, index % target.columns),
                    target.cells[static_cast<std::size_t>(index)]);
  };
  if (cells != nullptr) return std::all_of(cells->begin(), cells->end(), same);
  for (int index = 0; index < static_cast<int>(target.cells.size()); ++index) {
    if (!same(index)) return false;
  }
  return true;
}

ScreenCell cellOfEmulated(const VTermScreenCell& vcell) {
  ScreenCell out;
  const char32_t character = vcell.chars[0] ? vcell.chars[0] : U' ';
  const auto code = unicodeToCp437(character);
  out.character = code ? *code : static_cast<std::uint8_t>('?');
  int foreground = pcColour(vcell.fg, vcell.attrs.bold != 0, 7);
  int background = pcColour(vcell.bg, false, 0);
  if (vcell.attrs.reverse) std::swap(foreground, background);
  out.attribute = static_cast<TextAttribute>((vcell.attrs.blink ? 0x80 : 0) |
                                             ((background & 0x07) << 4) | (foreground & 0x0F));
  return out;
}

}  // namespace ppiterm
