#pragma once

#include <string>

namespace ppiterm::bench {

// Whether terminfo says the terminal erases in the current background colour
// (bce). Where it does not, an erase leaves the cells in the default colours,
// whatever libvterm (which always does) shows.
bool erasesInBackground(const std::string& term);

}  // namespace ppiterm::bench
