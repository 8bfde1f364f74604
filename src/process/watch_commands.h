#pragma once

#include "process/command.h"
#include "process/command_context.h"

namespace ppiterm {

// The commands that read the ports again and again: watch.

std::string parseWatch(const Arguments& arguments, Command& command);
CommandStep runWatch(CommandContext& context, const Command& command);

}  // namespace ppiterm
