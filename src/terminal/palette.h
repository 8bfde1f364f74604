#pragma once

#include <array>

namespace ppiterm {

// The PC text palette in PC order (1 blue, 4 red, 10 light green, 15 bright
// white) and the ANSI/terminfo colour number of the same name. The PC order
// swaps red and blue (and cyan and brown/yellow) against ANSI's.
inline constexpr std::array<int, 16> kPcToAnsiColour = {
    0, 4,  2,  6,  1, 5,  3,  7,   // black blue green cyan red magenta brown light-grey
    8, 12, 10, 14, 9, 13, 11, 15,  // the bright forms of the same names
};

}  // namespace ppiterm
