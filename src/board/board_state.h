#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "bus/port_io.h"

namespace ppiterm {

// 1 = input ("Eingabe"), 0 = output ("Ausgabe"); the value itself is shown and
// enters the control-word arithmetic.
using Direction = std::int16_t;
inline constexpr Direction kInput = 1;
inline constexpr Direction kOutput = 0;

// The 8255 mode-0 mode-definition byte of one chip, 128 to 155.
using ControlWord = unsigned;

enum class Chip { IC01, IC02 };

// Port numbers (PN): 1-3 are ports A, B, C of IC01, 4-6 those of IC02,
// 7 the printer status lines.
inline constexpr int kFirstPort = 1;
inline constexpr int kLastBoardPort = 6;
inline constexpr int kStatusLinesPort = 7;

// "IC01 Port A" for PN 1-6, "benutzerdef. Eingang" for 7, as the data-transfer screen names them.
std::string_view portName(int pn);

// Everything the program keeps between two key presses: one instance per run.
struct BoardState {
  std::int16_t ic01ControlAddress = 0xEB;
  std::int16_t ic02ControlAddress = 0xDB;
  ControlWord modeSetValue = 128;
  std::uint16_t lptBase = kPrinterPortBase;
  std::array<Direction, 7> directions{0, kInput, kInput, kInput, kInput, kInput, kInput};  // [1..6]
  ControlWord ic01ControlWord = 0x9B;
  ControlWord ic02ControlWord = 0x9B;

  Direction direction(int pn) const { return directions[static_cast<std::size_t>(pn)]; }
};

void computeControlWords(BoardState& board);

// A direction of 0 becomes 1, any other value 0. The control words stay.
void toggleDirection(BoardState& board, int pn);

Chip chipOf(int pn);

// The address byte that selects port PN (1-6) for a read or for a write.
int readAddressByte(int pn);
int writeAddressByte(int pn);

}  // namespace ppiterm
