#pragma once

#include "commands/command.h"
#include "commands/command_context.h"

namespace ppiterm {

// The commands that work the board's ports once: init, read (and status),
// write. Each parse gives the German message for arguments it does not
// understand, or an empty text.

std::string parseInit(const Arguments& arguments, Command& command);
CommandStep runInit(CommandContext& context, const Command& command);

std::string parseRead(const Arguments& arguments, Command& command);
std::string parseStatus(const Arguments& arguments, Command& command);
CommandStep runRead(CommandContext& context, const Command& command);

std::string parseWrite(const Arguments& arguments, Command& command);
CommandStep runWrite(CommandContext& context, const Command& command);

// The ports of read and watch, one or more of 1-7.
std::string parsePorts(std::string_view name, const Arguments& arguments, Command& command);

}  // namespace ppiterm
