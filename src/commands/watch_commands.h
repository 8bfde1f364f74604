#pragma once

#include "commands/command.h"
#include "commands/command_context.h"

namespace ppiterm {

// The commands that read the ports again and again: watch, which reports
// each change, and wait, which ends when a port reaches a value.

std::string parseWatch(const Arguments& arguments, Command& command);
CommandStep runWatch(CommandContext& context, const Command& command);

// wait PN VALUE [--mask MASK] [--timeout MS] [--interval MS]
std::string parseWait(const Arguments& arguments, Command& command);
// Reads port PN until (value & mask) is VALUE: then its line and go on;
// after the time-out the message with the last value and status 5.
CommandStep runWait(CommandContext& context, const Command& command);

}  // namespace ppiterm
