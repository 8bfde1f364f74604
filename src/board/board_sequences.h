#pragma once

#include <cstdint>
#include <optional>

#include "board/board_state.h"

namespace ppiterm {

class EppBus;

// The bus sequences of the board, the same for the screens and the commands.
// Each runs inside the caller's BusOperation (bus/epp_bus.h); the
// screens make their own (screens/screens.h, inOperation).

// Resets the board: control register 0, then 4 (its /RESET is the port's INIT line).
void resetBoard(EppBus& bus);
// Writes the chip's control word from the board state after its address byte.
void programChip(EppBus& bus, const BoardState& board, Chip chip);
// Port PN (1-6): its read address byte, then a data read.
std::uint8_t readPortByte(EppBus& bus, int pn);
// The bits of port 7: the three status lines.
inline constexpr std::uint8_t kStatusLinesMask = 0x38;
// Port 7: the status register AND kStatusLinesMask.
std::uint8_t readStatusValue(EppBus& bus);
// Port PN (1-6): its write address byte, then the byte.
void writePortByte(EppBus& bus, int pn, std::uint8_t value);

// Changes only the bits of `mask` of port PN (1-6): to those of `value`, or
// (no value) each to its opposite. Ports A and B: a read of the port (an
// output port reads its latch, so nothing else need remember what was
// written) and a write of the new byte. Port C: one bit set/reset control
// word per bit of the mask, lowest bit first, and then a read of the port
// for the value after; to invert, a read of the port first as well. Returns
// the port's new value. A read that no board answered ends the change before
// any write. The accesses belong together: a caller that shares the port
// keeps it for all of them.
std::uint8_t changePortBits(EppBus& bus, const BoardState& board, int pn, std::uint8_t mask,
                            std::optional<std::uint8_t> value);

// Resets the board and programs both chips with the board state's control
// words: the six accesses of the initialisation screen, in its order.
void initialiseBoard(EppBus& bus, const BoardState& board);
// Port PN 1-6 as readPortByte reads it, port 7 as readStatusValue.
std::uint8_t readPortValue(EppBus& bus, int pn);

}  // namespace ppiterm
