#pragma once

#include <vterm.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"

namespace ppiterm {

// The drawing attributes of a cell or of the terminal's pen: colours as
// palette indices (-1: the terminal's default colour) and the SGR flags.
struct Pen {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
  bool strike = false;
  bool operator==(const Pen&) const = default;

  int shownBackground() const { return reverse ? foreground : background; }
  int shownForeground() const { return reverse ? background : foreground; }
};

struct Cell {
  std::u32string text;  // empty or " " for a blank
  Pen pen;

  bool blank() const { return text.empty() || text == U" "; }
};

// Whether two cells look the same: a blank shows only its background.
bool sameLook(const Cell& a, const Cell& b);

// What a terminal shows, and the state that decides what the next bytes do.
struct Snapshot {
  int rows = 0;
  int columns = 0;
  std::vector<Cell> cells;  // row by row
  int cursorRow = 0;        // 0-based
  int cursorColumn = 0;
  bool cursorVisible = true;
  int cursorShape = 0;  // VTERM_PROP_CURSORSHAPE_*, 0 if never set
  Pen pen;              // the pen the next character is written with

  const Cell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
};

// Shows the same: every cell looks the same, and the cursor is in the same
// place with the same visibility and shape.
bool sameScreen(const Snapshot& a, const Snapshot& b);
// Cells only.
bool sameCells(const Snapshot& a, const Snapshot& b);

// A terminal emulated by libvterm, fed with the bytes a program writes: the
// one reading of a terminal's screen for the end-to-end tests, the tools and
// the benchmark. It keeps what libvterm reports only through callbacks (the
// bell, the cursor's visibility and shape, the alternate screen); the bytes
// the terminal sends (its answers to queries, the keys pressed on it) go to
// the answer function. Rows and columns are 1-based unless said otherwise.
class EmulatedTerminal {
 public:
  EmulatedTerminal(int rows, int columns);
  ~EmulatedTerminal();
  EmulatedTerminal(const EmulatedTerminal&) = delete;
  EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

  // Where the terminal's own bytes go; without one they are dropped.
  void setAnswer(std::function<void(std::string_view)> answer) { answer_ = std::move(answer); }
  void feed(std::string_view bytes);
  void resize(int rows, int columns);
  // A special key (VTERM_KEY_UP, VTERM_KEY_FUNCTION(1), ...) as the terminal
  // sends it in its current keypad and cursor-key modes.
  void press(int key, int modifiers = VTERM_MOD_NONE);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  VTermScreenCell rawCell(int row, int column) const;
  // The cell as a console cell: the character in CP437 ("?" where it has
  // none), the colours as PC colours.
  ScreenCell cell(int row, int column) const;
  std::string rowText(int row) const;  // UTF-8, trailing blanks kept
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }  // VTERM_PROP_CURSORSHAPE_*, 0 if never set
  bool altScreen() const { return altScreen_; }
  int bells() const { return bells_; }

  // The whole state, with the palette indices and the pen.
  Snapshot snapshot() const;
  // Whether the cursor is where `target` has it.
  bool cursorAt(const Snapshot& target) const;
  // Whether the cells `cells` (indices into the cells, all if null) look as in `target`.
  bool shows(const Snapshot& target, const std::vector<int>* cells = nullptr) const;

 private:
  friend struct EmulatedTerminalCallbacks;
  Cell snapshotCell(int row, int column) const;  // 0-based

  int rows_;
  int columns_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::function<void(std::string_view)> answer_;
  std::string heldBack_;  // the first bytes of a character cut off by the last feed
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
  bool altScreen_ = false;
  int bells_ = 0;
};

// A libvterm cell as a console cell, as EmulatedTerminal::cell gives it.
ScreenCell cellOfEmulated(const VTermScreenCell& cell);

}  // namespace ppiterm
