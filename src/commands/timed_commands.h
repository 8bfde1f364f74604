#pragma once

#include "commands/command.h"
#include "commands/command_context.h"

namespace ppiterm {

// The commands that take time on their own: sleep, and pulse, a bit held
// for a time.

// sleep MS: waits MS milliseconds (0 to a day) without touching the board;
// a signal ends it with 128 + n.
std::string parseSleep(const Arguments& arguments, Command& command);
CommandStep runSleep(CommandContext& context, const Command& command);

// pulse PN BIT MS: sets BIT of port PN (1-6), holds it for MS milliseconds
// (0 to a day) and clears it, each change one operation on the board with
// the port free in between; the line of each change. A signal during the
// hold cuts it short: the bit is cleared all the same, then 128 + n.
std::string parsePulse(const Arguments& arguments, Command& command);
CommandStep runPulse(CommandContext& context, const Command& command);

}  // namespace ppiterm
