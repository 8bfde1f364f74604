#pragma once

#include <ostream>
#include <string>

#include "console/console.h"
#include "console/cp437_text.h"
#include "console/screen.h"

namespace ppiterm {

// The characters of `row` from column `from` to `to`, as UTF-8.
inline std::string rowText(const Screen& screen, int row, int from = 1, int to = kScreenColumns) {
  Cp437String text;
  for (int column = from; column <= to; ++column) {
    text.push_back(cp437Char(screen.at(row, column).character));
  }
  return cp437ToUtf8(text);
}
inline std::string rowText(const Console& console, int row, int from = 1, int to = kScreenColumns) {
  return rowText(console.screen(), row, from, to);
}

// GoogleTest shows CP437 texts as UTF-8.
inline void PrintTo(Cp437View text, std::ostream* out) {
  *out << '"' << cp437ToUtf8(text) << '"';
}
inline void PrintTo(const Cp437String& text, std::ostream* out) {
  PrintTo(Cp437View(text), out);
}

}  // namespace ppiterm
