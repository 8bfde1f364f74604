/*
 * Computes the scan codes of function keys and Alt combinations from the base values in keys.h,
 * returning 0 where a key has none.
 */
#include "console/keys.h"

namespace ppiterm::keys {

std::uint8_t functionKeyScan(int n, Modifier modifier) {
  if (n < 1 || n > 12) return 0;
  if (n <= 10) {
    // F1 to F10 are consecutive within each modifier's block, so Shift+F5 is 84 + 5 - 1 = 88.
    int first = modifier == Modifier::kShift  ? kShiftF1
                : modifier == Modifier::kCtrl ? kCtrlF1
                : modifier == Modifier::kAlt  ? kAltF1
                                              : kF1;
    return static_cast<std::uint8_t>(first + n - 1);
  }
  // F11 and F12 sit in pairs outside those blocks and need their own base: Ctrl+F12 is 137 + 12 -
  // 11 = 138.
  int f11 = modifier == Modifier::kShift  ? kShiftF11
            : modifier == Modifier::kCtrl ? kCtrlF11
            : modifier == Modifier::kAlt  ? kAltF11
                                          : kF11;
  return static_cast<std::uint8_t>(f11 + n - 11);
}

std::uint8_t altScan(char key) {
  // Scan codes of the letter keys, row by row of a PC keyboard.
  static constexpr std::uint8_t kLetterScan[26] = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
  };
  key = asciiUpper(key);
  if (key >= 'A' && key <= 'Z') return kLetterScan[key - 'A'];
  if (key >= '1' && key <= '9') return static_cast<std::uint8_t>(kAlt1 + (key - '1'));
  // Zero comes after 9 here, as on the keyboard's digit row: 120 + 9 = 129.
  if (key == '0') return kAlt1 + 9;
  if (key == '-') return kAlt1 + 10;
  if (key == '=') return kAlt1 + 11;
  return 0;
}

}  // namespace ppiterm::keys
