#pragma once

namespace ppiterm {

// The whole program: command line, start-up checks, the screens, the end.
// Returns the exit status.
int runProgram(int argc, char** argv);

}  // namespace ppiterm
