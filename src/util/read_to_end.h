#pragma once

#include <cstddef>
#include <string>

namespace ppiterm {

// What a read of a file to its end brought: the text, and the errno of the
// read that failed (0 when none did).
struct ReadToEnd {
  std::string text;
  int errorNumber = 0;
};

// Reads `fd` to its end, or until the text holds more than `limit` bytes,
// so that an endless or huge file cannot fill the memory; a caller tells the
// second case by text.size() > limit. A read cut by a signal is repeated.
ReadToEnd readToEnd(int fd, std::size_t limit);

}  // namespace ppiterm
