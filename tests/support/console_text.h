#pragma once

#include <string>

#include "console/console.h"

namespace ppiterm {

// The CP437 characters of `row` from column `from` to `to` on the console model.
inline std::string rowText(const Console& console, int row, int from = 1, int to = kScreenColumns) {
  std::string text;
  for (int column = from; column <= to; ++column) {
    text += static_cast<char>(console.cell(row, column).character);
  }
  return text;
}

}  // namespace ppiterm
