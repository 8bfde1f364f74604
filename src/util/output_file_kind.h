#pragma once

#include <sys/types.h>

namespace ppiterm {

// Whether a file of this type may take what the program writes as it goes
// (a trace, a waveform dump): a regular file, a FIFO or a character device
// such as a terminal. nullptr where it may; otherwise the kind refused, named
// for the operator ("ein Verzeichnis"), so that a typo never makes a disk,
// a directory or a socket the output.
const char* refusedOutputKind(mode_t mode);

}  // namespace ppiterm
