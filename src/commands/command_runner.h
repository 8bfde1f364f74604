#pragma once

#include <span>

#include "commands/command.h"
#include "commands/command_context.h"

namespace ppiterm {

// A context for running commands on `environment`, which lives as long as
// the context; a session's lines run through it too.
CommandContext commandContext(CommandEnvironment& environment);

// Runs the commands in order and returns the exit status: 0 when all are
// done (a watch ended by SIGINT, SIGTERM or SIGHUP included, in whatever
// state they came), 3 at the first access no board answered, 1 when the
// state file fails, 128 + n when ending signal n came during another
// command (after its accesses are done, the last command's included), while
// its output was blocked or during a watch for a signal other than those
// three (the commands after it do not run).
int runCommands(std::span<const Command> commands, CommandContext& context);

// The run's status for a command that signal `signo` ended: 128 + n, but a
// watch runs until it is stopped, so a stop signal is its end as done, in
// whatever state it came (asleep, reading, waiting for the port or the
// board's file, waiting for its output or its waveform file to take more).
int signalStatus(const Command& underWay, int signo);

}  // namespace ppiterm
