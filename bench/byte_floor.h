#pragma once

#include <string>

#include "e2e/emulated_terminal.h"

namespace ppiterm::bench {

// The least output that changes what `before` shows into what `after` shows,
// on an xterm-like terminal:
// - the cells that look different, each written as its UTF-8 character, with
//   the SGR colour and attribute changes they need and the cursor moves between
//   them (CUP, CUF, CUB, CUD, CUU, CHA, VPA, CR, LF, BS, or the autowrap after
//   the last column), where rewriting unchanged cells in between may be cheaper
//   than a move;
// - or, where that is less: the pen set to a background, the screen erased
//   (ED 2) and every cell written that does not look like a blank of it; on a
//   terminal without background colour erase (terminfo's bce) only the default
//   background, since there an erase leaves the cells in the default colours;
// - then the cursor to its place, and its visibility and shape if they changed.
// A blank cell counts by its background only. `sequence` holds the bytes
// themselves, so a caller can check them against a terminal emulator.
struct ByteFloor {
  std::string sequence;
  bool clears = false;  // the erase path was the cheaper one
  std::size_t bytes() const { return sequence.size(); }
};

ByteFloor byteFloor(const Snapshot& before, const Snapshot& after, bool backColourErase = true);

// The SGR sequence from pen `from` to pen `to` ("" if they are equal): the
// changed parameters, or a reset and the set ones, whichever is shorter.
std::string sgrSequence(const Pen& from, const Pen& to);

}  // namespace ppiterm::bench
