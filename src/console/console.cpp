/*
 * Keeps an in-memory screen of cells and changes it through two kinds of output. Normal writing
 * moves the console cursor, wraps and scrolls within the rows above row 25; plain output runs from
 * its own position, which may enter row 25. That position starts at the cursor and is dropped by
 * clearing, placing the cursor, a line advance or writing non-empty text. Nothing drawn here
 * reaches the terminal until the screen is presented, as waitKey and beep do first.
 */
#include "console/console.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "console/cp437_text.h"
#include "console/fatal_error.h"

namespace ppiterm {

void Console::setColour(int foreground, int background, SourceLocation where) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raiseFatalError(FatalError::kIllegalFunctionCall, where);
  }
  // Packs blink into bit 7, background into bits 4-6 and foreground into bits 0-3: colours 20 and
  // 9 give 0x80 | 0x10 | 0x04 = 0x94.
  int blink = foreground >= 16 ? 0x80 : 0;
  attribute_ = static_cast<TextAttribute>(blink | (background % 8) << 4 | foreground % 16);
}

void Console::clearScreen() {
  screen_.cells.fill(ScreenCell{' ', attribute_});
  // Must follow the fill, which also wipes row 25.
  if (functionKeyLine_) drawFunctionKeyLine();
  screen_.cursor.row = 1;
  screen_.cursor.column = 1;
  screen_.cursor.visible = false;
  plain_.reset();
}

void Console::moveTo(int row, int column, SourceLocation where) {
  // Column 81 is refused here, although placeCursor accepts it.
  if (column > kScreenColumns) raiseFatalError(FatalError::kIllegalFunctionCall, where);
  placeCursor(row, column, where);
  screen_.cursor.visible = false;
}

void Console::placeCursor(int row, int column, SourceLocation where) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns + 1) {
    raiseFatalError(FatalError::kIllegalFunctionCall, where);
  }
  screen_.cursor.row = row;
  screen_.cursor.column = column;
  plain_.reset();
}

// A row's worth at a time straight into the cells; a line advance only where
// the text goes on past column 80.
void Console::writeText(Cp437View text) {
  if (text.empty()) return;
  screen_.cursor.visible = false;
  plain_.reset();
  while (!text.empty()) {
    // The wrap waits for a further character, so a text ending in column 80 leaves the cursor at
    // 81. After this check `room` is at least 1: five characters from column 78 put three on this
    // row and two on the next.
    if (screen_.cursor.column > kScreenColumns) lineAdvance();
    const std::size_t room = static_cast<std::size_t>(kScreenColumns + 1 - screen_.cursor.column);
    const std::size_t count = std::min(room, text.size());
    ScreenCell* cell = &screen_.at(screen_.cursor.row, screen_.cursor.column);
    for (std::size_t i = 0; i < count; ++i) cell[i] = ScreenCell{codeOf(text[i]), attribute_};
    screen_.cursor.column += static_cast<int>(count);
    text.remove_prefix(count);
  }
}

void Console::scrollRowsUp(int top, int bottom) {
  auto rowStart = [this](int row) {
    return screen_.cells.begin() + static_cast<std::ptrdiff_t>(Screen::index(row, 1));
  };
  // The ranges overlap, which a forward copy allows because the target starts before the source.
  std::copy(rowStart(top + 1), rowStart(bottom + 1), rowStart(top));
  std::fill(rowStart(bottom), rowStart(bottom + 1), ScreenCell{' ', attribute_});
}

void Console::restoreRows(const Screen& saved, int top, int bottom) {
  const auto first = static_cast<std::ptrdiff_t>(Screen::index(top, 1));
  const auto end = static_cast<std::ptrdiff_t>(Screen::index(bottom + 1, 1));
  std::copy(saved.cells.begin() + first, saved.cells.begin() + end, screen_.cells.begin() + first);
}

void Console::lineAdvance() {
  plain_.reset();
  screen_.cursor.column = 1;
  // A cursor on row 25 also lands here: the scroll area moves up and the cursor goes back to its
  // bottom row.
  if (screen_.cursor.row >= kScrollAreaBottom) {
    scrollRowsUp(1, kScrollAreaBottom);
    screen_.cursor.row = kScrollAreaBottom;
  } else {
    ++screen_.cursor.row;
  }
}

// The item rule: an item that does not fit on the rest of the row starts on
// the next one, unless the cursor already stands in column 1.
void Console::writeLine(Cp437View item) {
  const int column = screen_.cursor.column;
  // From column 70, 11 characters fit and a 12th moves the whole item down.
  if (column > 1 && static_cast<int>(item.size()) > kScreenColumns + 1 - column) lineAdvance();
  writeText(item);
  lineAdvance();
}

std::string Console::waitKey() {
  terminal_.present(screen_);
  return terminal_.readKey();
}

void Console::beep() {
  terminal_.present(screen_);
  terminal_.bell();
}

// Row 25: "1" to "10", eight columns each, while the line is on; blanks otherwise.
void Console::drawFunctionKeyLine() {
  Cp437String line;
  for (int n = 1; functionKeyLine_ && n <= 10; ++n) {
    // Drops numberText's leading blank; ten labels padded to 8 fill all 80 columns.
    const Cp437String label = numberText(n).substr(1);
    line += label + spaceText(8 - static_cast<int>(label.size()));
  }
  line.resize(kScreenColumns, cp437Char(' '));
  for (int column = 1; column <= kScreenColumns; ++column) {
    screen_.at(kScreenRows, column) = {codeOf(line[static_cast<std::size_t>(column - 1)]),
                                       attribute_};
  }
}

void Console::setFunctionKeyLine(bool shown) {
  functionKeyLine_ = shown;
  drawFunctionKeyLine();
}

Console::Position& Console::plainPosition() {
  if (!plain_) plain_ = Position{screen_.cursor.row, screen_.cursor.column};
  return *plain_;
}

void Console::writePlain(Cp437View text) {
  for (Cp437Char c : text) {
    if (plainPosition().column > kScreenColumns) plainLineBreak();
    Position& at = plainPosition();
    screen_.at(at.row, at.column).character = codeOf(c);
    ++at.column;
  }
}

void Console::plainLineBreak() {
  Position& at = plainPosition();
  at.column = 1;
  if (at.row >= kScreenRows) {
    scrollRowsUp(1, kScreenRows);
  } else {
    ++at.row;
  }
  screen_.cursor.column = 1;
  // The cursor counts from its own row, so the two positions can part: from row 24, plain output
  // goes on in row 25 while the cursor stays on 24.
  screen_.cursor.row = std::min(screen_.cursor.row + 1, kScrollAreaBottom);
}

}  // namespace ppiterm
