#pragma once

#include "commands/command.h"
#include "program/options.h"

namespace ppiterm {

// The whole program: command line, start-up checks, the screens, the end.
// Returns the exit status.
int runProgram(int argc, char** argv);

// command_mode.cpp: the whole run of a command line with commands, without
// the screens: parse them all, open the back end, check the command files
// and the waveform files, run them. Returns the exit status.
int runCommandLine(const Options& options);

// check_command.cpp: check [--selftest], the chain from the PC to the
// board: one line (with --json one object) per step, each with what was
// found and, where it fails, the one thing to do; it ends at the first step
// that fails.
//
// On ppdev (setup_check.h): the port in the kernel, the driver, the
// device node, the permissions of the calling user, the port's modes,
// another driver or program on the port; then the board: one read of the
// status lines and one EPP read of port 1 (an address and a data cycle;
// nothing written to the chips); with --selftest also the self-test, which
// drives every output and resets the board. With --direct the port's
// opening, then the board; with --simulate the simulated port (and the file
// of --sim-state), then the board.
//
// Exit status 0 when every step holds, 1 at a fault of the set-up, 3 when
// the board does not answer, 6 when the self-test finds a fault.
int runCheck(const Options& options, const Command& command);

}  // namespace ppiterm
