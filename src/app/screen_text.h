#pragma once

#include <string>
#include <string_view>

#include "app/board_state.h"
#include "console/console.h"
#include "console/cp437.h"
#include "console/text.h"

namespace ppiterm {

// One row of a layout table: a text placed at a row and column.
struct PlacedText {
  int row;
  int column;
  std::string_view text;  // UTF-8 in the table, written as CP437
};

inline void writeAt(Console& console, int row, int column, std::string_view cp437Text) {
  console.moveTo(row, column);
  console.writeLine(cp437Text);
}

inline void writeAt(Console& console, const PlacedText& placed) {
  writeAt(console, placed.row, placed.column, utf8ToCp437(placed.text));
}

// The board port (1-6) whose number the key is, or 0.
inline int boardPortOfKey(std::string_view key) {
  for (int pn = kFirstPort; pn <= kLastBoardPort; ++pn) {
    if (key == numberText(pn).substr(1)) return pn;
  }
  return 0;
}

// The next key, upper-cased for comparison.
inline std::string nextKey(Console& console) {
  return upperText(console.waitKey());
}

}  // namespace ppiterm
