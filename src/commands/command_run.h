#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "commands/command.h"
#include "commands/command_context.h"
#include "commands/options.h"
#include "process/exit_status.h"

namespace ppiterm {

// Runs the commands in order and returns the exit status: 0 when all are
// done (a watch ended by SIGINT, SIGTERM or SIGHUP included, in whatever
// state they came), 3 at the first access no board answered, 1 when the
// state file fails, 128 + n when ending signal n came during another
// command (after its accesses are done, the last command's included), while
// its output was blocked or during a watch for a signal other than those
// three (the commands after it do not run).
int runCommands(const std::vector<Command>& commands, CommandEnvironment& environment);

// The same on a context that lives longer than one list (a session's lines);
// `started`, where given, is set to how many of the commands began to run.
int runCommands(std::span<const Command> commands, CommandContext& context,
                std::size_t* started = nullptr);

// The whole run of a command line with commands: parse them all, open the
// back end, run them. Returns the exit status.
int runCommandLine(const Options& options);

}  // namespace ppiterm
