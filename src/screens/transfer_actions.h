#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "board/board_sequences.h"
#include "console/cp437_text.h"
#include "screens/screens.h"

namespace ppiterm {

// What the byte entry makes of an entry item (the line entry has taken it
// out of the typed line): nothing typed, "Q" to cancel, refused (with the
// bell), or a byte from 0 to 255 in a form parseNumber reads.
struct ByteEntryVerdict {
  enum class Kind { kEmpty, kCancel, kRefused, kAccepted };
  Kind kind;
  std::uint8_t byte = 0;
};
ByteEntryVerdict judgeByteEntry(Cp437View item);

// The screen row of port PN (1-7) on the data-transfer screen.
int portRow(int pn);

// Blanks the marker column on the six port rows, then puts "X" on PN's row.
void markSelectedPort(Console& console, int pn);

// Reads input port PN (1-6) from the board and shows the byte on its row.
void readInputPort(AppContext& app, int pn);

// Reads the printer status lines (status register AND 0x38) and shows them as port 7.
void readStatusLines(AppContext& app);

// Asks for a byte for output port PN (1-6), shows it and writes it to the board.
void writeOutputPort(AppContext& app, int pn);

}  // namespace ppiterm
