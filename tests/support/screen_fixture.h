#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "console/screen.h"

// Expected screens kept as text files in tests/fixtures/NAME.screen:
//
//   legend W=1F R=14 G=1A default=W
//   25 lines of characters (UTF-8, up to 80 each; missing characters are blanks)
//   --
//   up to 25 lines of colour letters (a blank or a missing letter is the default)
//
// Each legend entry maps one letter to a TextAttribute byte in hexadecimal.
namespace ppiterm {

struct ExpectedScreen {
  std::string name;
  std::array<ScreenCell, kScreenRows * kScreenColumns> cells{};

  // Rows and columns are 1-based.
  const ScreenCell& at(int row, int column) const { return cells[Screen::index(row, column)]; }
};

// Reads PPITERM_FIXTURES/NAME.screen; throws std::runtime_error naming the
// file and line when it is missing or malformed.
ExpectedScreen loadScreenFixture(std::string_view name);
// The same for the text of a fixture; `name` only labels messages.
ExpectedScreen parseScreenFixture(std::string_view text, std::string_view name);

struct ScreenComparison {
  // A real terminal does not keep the foreground colour of a blank; set this
  // to false to compare only the background of cells that are blank on both sides.
  bool blankForegrounds = true;
  // How many differing cells are listed before the rest is only counted.
  int maxListed = 12;
  // The rows compared: a window shorter than the screen shows only some.
  int firstRow = 1;
  int lastRow = kScreenRows;
};

// "" when every cell equals the expected one; otherwise a readable list of
// the first differing cells (row, column, expected and actual character and
// attribute), the number of all differing cells, and the actual rows that differ.
std::string screenDifference(const ExpectedScreen& expected,
                             const std::function<ScreenCell(int row, int column)>& actual,
                             ScreenComparison comparison = {});

// The 25 rows of a screen as UTF-8 text, one line per row, trailing blanks cut.
std::string screenText(const std::function<ScreenCell(int row, int column)>& cellAt);

}  // namespace ppiterm
