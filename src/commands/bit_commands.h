#pragma once

#include "commands/command.h"
#include "commands/command_context.h"

namespace ppiterm {

// The commands that change single bits of a port: set, clear and toggle
// (PN 1-6, then one or more bits 0-7), and write with --mask.

std::string parseSet(const Arguments& arguments, Command& command);
std::string parseClear(const Arguments& arguments, Command& command);
std::string parseToggle(const Arguments& arguments, Command& command);
CommandStep runBits(CommandContext& context, const Command& command);

// Writes the bits of `command.mask` of `command.value` to its port, the
// other bits as they are; reports the port's new value.
CommandStep runMaskedWrite(CommandContext& context, const Command& command);

// The bits of `command.mask` of port `command.ports[0]` changed as `value`
// says (none: inverted), in the operation under way; reports the port's
// new value under the command's name.
CommandStep changeBits(CommandContext& context, const Command& command,
                       std::optional<std::uint8_t> value);

}  // namespace ppiterm
