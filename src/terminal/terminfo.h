#pragma once

#include <string>

// The terminal's description from the terminfo database, through libtinfo
// alone. Every string comes without its padding: the delays ($<5>, $<50>)
// that old entries (vt100, wy50) put into their strings are for terminals
// that cannot keep up without them, and written as they are they would
// show as text. Every terminal the program runs on keeps up by itself or by
// flow control (XON/XOFF).
namespace ppiterm::terminfo {

enum class Loaded {
  kFound,
  kHardCopy,  // a printing terminal: no cursor to move
  kUnknown,   // TERM unset, or no entry for it
};

// Reads the description of TERM for the terminal on `fd`; LINES and COLUMNS
// in the environment play no part.
Loaded load(int fd);

std::string name();  // TERM's value, as loaded

// A capability; "" and -1 where the terminal has none.
std::string text(const char* name);
int number(const char* name);
bool flag(const char* name);

// `capability` with its parameters filled in (tiparm), its padding stripped;
// "" for an empty capability.
std::string expand(const std::string& capability, int first = 0, int second = 0);

// `text` without its padding delays ($<5>, $<2*>, $<1.5/>).
std::string withoutPadding(std::string text);

}  // namespace ppiterm::terminfo
