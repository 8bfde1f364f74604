#pragma once

#include <array>
#include <cstdint>

namespace ppiterm {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
// Line advances scroll rows 1 to 24; row 25 lies outside the scrolling area.
inline constexpr int kScrollAreaBottom = 24;

// Bits 3-0 foreground (0-15), bits 6-4 background (0-7), bit 7 blink.
using TextAttribute = std::uint8_t;

inline constexpr int foregroundOf(TextAttribute a) {
  return a & 0x0F;
}
inline constexpr int backgroundOf(TextAttribute a) {
  return (a >> 4) & 0x07;
}

struct ScreenCell {
  std::uint8_t character = ' ';  // CP437 code
  TextAttribute attribute = 0x07;
  bool operator==(const ScreenCell&) const = default;
};

enum class CursorShape { kUnderline, kBlock };

struct Cursor {
  int row = 1;
  int column = 1;  // 81: past the end of the row, right after column 80 was written
  bool visible = true;
  CursorShape shape = CursorShape::kUnderline;
  bool operator==(const Cursor&) const = default;
};

// What the console shows: the cells and the cursor. Rows and columns are 1-based.
struct Screen {
  std::array<ScreenCell, kScreenRows * kScreenColumns> cells{};
  Cursor cursor;

  ScreenCell& at(int row, int column) { return cells[index(row, column)]; }
  const ScreenCell& at(int row, int column) const { return cells[index(row, column)]; }

  static constexpr std::size_t index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
};

}  // namespace ppiterm
