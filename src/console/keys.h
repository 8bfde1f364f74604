#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp437_text.h"

// Key texts as Console::waitKey returns them: one byte for a character key (its CP437 code, Enter
// 13, Backspace 8, Tab 9, Esc 27, Ctrl+A..Ctrl+Z 1..26), or two bytes for an extended key: 0 and
// the key's PC keyboard scan code.
namespace ppiterm::keys {

inline constexpr char kEnter = 13;
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kEscape = 27;
inline constexpr char kCtrlC = 3;

inline constexpr char ctrl(char letter) {
  return static_cast<char>(letter - 'A' + 1);
}

// Scan codes of the extended keys.
enum Scan : std::uint8_t {
  kCtrl2 = 3,
  kShiftTab = 15,
  kF1 = 59,  // F1..F10 are 59..68
  kHome = 71,
  kUp = 72,
  kPgUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPgDn = 81,
  kIns = 82,
  kDel = 83,
  kShiftF1 = 84,  // ..93
  kCtrlF1 = 94,   // ..103
  kAltF1 = 104,   // ..113
  kCtrlPrtSc = 114,
  kCtrlLeft = 115,
  kCtrlRight = 116,
  kCtrlEnd = 117,
  kCtrlPgDn = 118,
  kCtrlHome = 119,
  kAlt1 = 120,  // Alt+1..Alt+9, Alt+0, Alt+minus, Alt+equals: 120..131
  kCtrlPgUp = 132,
  kF11 = 133,
  kF12 = 134,
  kShiftF11 = 135,
  kShiftF12 = 136,
  kCtrlF11 = 137,
  kCtrlF12 = 138,
  kAltF11 = 139,
  kAltF12 = 140,
};

inline std::string extended(std::uint8_t scan) {
  return std::string{'\0', static_cast<char>(scan)};
}
inline std::string character(char c) {
  return std::string(1, c);
}

inline bool isExtended(std::string_view key) {
  return key.size() == 2 && key[0] == '\0';
}
// The key with a letter a-z made A-Z, for commands given in either case.
inline std::string upperCase(std::string key) {
  if (key.size() == 1) key[0] = asciiUpper(key[0]);
  return key;
}
inline std::uint8_t scanOf(std::string_view key) {
  return static_cast<std::uint8_t>(key[1]);
}

// Scan code of F1..F12 (n = 1..12), with Shift, Ctrl or Alt.
enum class Modifier { kNone, kShift, kCtrl, kAlt };
constexpr std::uint8_t functionKeyScan(int n, Modifier modifier) {
  if (n < 1 || n > 12) return 0;
  const bool low = n <= 10;
  const int first = modifier == Modifier::kShift  ? (low ? kShiftF1 : kShiftF11)
                    : modifier == Modifier::kCtrl ? (low ? kCtrlF1 : kCtrlF11)
                    : modifier == Modifier::kAlt  ? (low ? kAltF1 : kAltF11)
                                                  : (low ? kF1 : kF11);
  return static_cast<std::uint8_t>(first + n - (low ? 1 : 11));
}

// Scan code of Alt with a letter (A..Z, either case), a digit, '-' or '=';
// 0 when the key has none.
constexpr std::uint8_t altScan(char key) {
  // Scan codes of the letter keys, row by row of a PC keyboard.
  constexpr std::uint8_t kLetterScan[26] = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
      49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
  };
  key = asciiUpper(key);
  if (key >= 'A' && key <= 'Z') return kLetterScan[key - 'A'];
  if (key >= '1' && key <= '9') return static_cast<std::uint8_t>(kAlt1 + (key - '1'));
  if (key == '0') return kAlt1 + 9;
  if (key == '-') return kAlt1 + 10;
  if (key == '=') return kAlt1 + 11;
  return 0;
}

}  // namespace ppiterm::keys
