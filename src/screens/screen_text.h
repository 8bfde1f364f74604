#pragma once

#include <string>
#include <string_view>

#include "board/board_state.h"
#include "console/console.h"
#include "console/cp437_text.h"
#include "console/keys.h"

namespace ppiterm {

// One row of a layout table: a text placed at a row and column.
struct PlacedText {
  int row;
  int column;
  Cp437View text;
};

inline void writeAt(Console& console, int row, int column, Cp437View text) {
  console.moveTo(row, column);
  console.writeLine(text);
}

inline void writeAt(Console& console, const PlacedText& placed) {
  writeAt(console, placed.row, placed.column, placed.text);
}

// The board port (1-6) whose number the key is, or 0.
inline int boardPortOfKey(std::string_view key) {
  for (int pn = kFirstPort; pn <= kLastBoardPort; ++pn) {
    if (key == keys::character(static_cast<char>('0' + pn))) return pn;
  }
  return 0;
}

// The next key, letters upper-cased for comparison.
inline std::string nextKey(Console& console) {
  return keys::upperCase(console.waitKey());
}

}  // namespace ppiterm
