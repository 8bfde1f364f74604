#pragma once

#include "program/options.h"

namespace ppiterm {

// The whole run of a command line with commands, without the screens:
// parse them all, open the back end, check the command files and the
// waveform files, run them. Returns the exit status.
int runCommandLine(const Options& options);

}  // namespace ppiterm
