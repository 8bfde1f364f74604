#include "board/board_state.h"

namespace ppiterm {
namespace {

ControlWord controlWord(ControlWord modeSet, Direction portA, Direction portB, Direction portC) {
  ControlWord word = modeSet;
  word |= 16U * static_cast<ControlWord>(portA);  // bit 4: port A
  word |= 2U * static_cast<ControlWord>(portB);   // bit 1: port B
  word |= 8U * static_cast<ControlWord>(portC);   // bit 3: port C upper half
  word |= static_cast<ControlWord>(portC);        // bit 0: port C lower half
  return word;
}

}  // namespace

void computeControlWords(BoardState& board) {
  board.ic01ControlWord =
      controlWord(board.modeSetValue, board.direction(1), board.direction(2), board.direction(3));
  board.ic02ControlWord =
      controlWord(board.modeSetValue, board.direction(4), board.direction(5), board.direction(6));
}

void toggleDirection(BoardState& board, int pn) {
  Direction& direction = board.directions[static_cast<std::size_t>(pn)];
  direction = direction == kOutput ? kInput : kOutput;
}

Chip chipOf(int pn) {
  return pn <= 3 ? Chip::IC01 : Chip::IC02;
}

// High nibble 0xE for IC01 and 0xD for IC02, bit 2 read, bit 3 write,
// bits 1-0 the register (A, B, C).
int readAddressByte(int pn) {
  return pn <= 3 ? 227 + pn : 208 + pn;
}
int writeAddressByte(int pn) {
  return pn <= 3 ? 231 + pn : 212 + pn;
}

std::string_view portName(int pn) {
  static constexpr std::string_view kNames[] = {
      "",
      "IC01 Port A",
      "IC01 Port B",
      "IC01 Port C",
      "IC02 Port A",
      "IC02 Port B",
      "IC02 Port C",
      "benutzerdef. Eingang",
  };
  return kNames[pn];
}

}  // namespace ppiterm
