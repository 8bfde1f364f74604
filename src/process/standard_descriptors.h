#pragma once

// Standard input, output and error that the program was started without
// (`ppiterm ... >&-`) are opened on /dev/null before anything else, so that
// no file the program opens itself (the port, the trace, the state file's
// lock) gets descriptor 0, 1 or 2 and receives output meant for the
// operator.
namespace ppiterm::standard_descriptors {

// False when one of them is closed and /dev/null cannot be opened in its
// place; the program then ends at once.
bool openMissing();

}  // namespace ppiterm::standard_descriptors
