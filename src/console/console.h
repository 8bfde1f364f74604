#pragma once

#include <optional>
#include <string>

#include "console/cp437_text.h"
#include "console/fatal_error.h"
#include "console/screen.h"
#include "console/terminal.h"

namespace ppiterm {

// The 80x25 text console: a pure model of cells, cursor and colours, shown
// through a Terminal. Every screen of the program is drawn with these calls.
class Console {
 public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Foreground 0-31 (16-31 blink), background 0-15 (taken modulo 8).
  void setColour(int foreground, int background, SourceLocation where = SourceLocation::current());
  // Blanks all 25 rows in the current colours (row 25 shows the function-key
  // line while it is on); cursor to 1,1, hidden.
  void clearScreen();
  void moveTo(int row, int column, SourceLocation where = SourceLocation::current());
  // The cursor to `row` and `column` as writing leaves it: column 81 stands
  // right after column 80, where the next character wraps. Keeps its visibility.
  void placeCursor(int row, int column, SourceLocation where = SourceLocation::current());
  void writeText(Cp437View text);
  void lineAdvance();
  // Rows `top` to `bottom` move up by one; `bottom` is blanked in the current
  // colours. Rows outside the range and the cursor stay.
  void scrollRowsUp(int top, int bottom);
  // Rows `top` to `bottom` as `saved` holds them, cells and colours; the
  // cursor stays.
  void restoreRows(const Screen& saved, int top, int bottom);
  // Writes `text` as one item (see the item rule in console.cpp), then a line advance.
  void writeLine(Cp437View text);
  // numberText(value) and one blank as one item, then a line advance.
  void writeNumber(long value) { writeLine(numberText(value) + " "_cp); }
  void setCursorVisible(bool visible) { screen_.cursor.visible = visible; }
  void setCursorShape(CursorShape shape) { screen_.cursor.shape = shape; }

  // Blocks until a key arrives; the screen is fully shown before the wait.
  std::string waitKey();
  void beep();
  void discardTypeahead() { terminal_.discardTypeahead(); }
  void present() { terminal_.present(screen_); }

  // The function-key line on row 25 (line entry's Ctrl+T).
  bool functionKeyLineShown() const { return functionKeyLine_; }
  void setFunctionKeyLine(bool shown);

  // Plain terminal output, used by the fatal report, the break and the pause:
  // it starts at the terminal's output position (the cursor), each character
  // keeps the colours of the cell it lands in, and a line break on row 25
  // moves all 25 rows up. Each line break also moves the console cursor to
  // column 1 of its next row, but not below row 24 and without scrolling.
  void writePlain(Cp437View text);
  void plainLineBreak();

  const Screen& screen() const { return screen_; }
  const ScreenCell& cell(int row, int column) const { return screen_.at(row, column); }
  const Cursor& cursor() const { return screen_.cursor; }
  TextAttribute attribute() const { return attribute_; }
  bool interactive() const { return terminal_.interactive(); }

 private:
  struct Position {
    int row;
    int column;
  };

  void drawFunctionKeyLine();
  Position& plainPosition();

  Terminal& terminal_;
  Screen screen_;
  TextAttribute attribute_ = 0x07;
  bool functionKeyLine_ = false;
  // Set while plain output runs ahead of the console cursor (row 25).
  std::optional<Position> plain_;
};

}  // namespace ppiterm
