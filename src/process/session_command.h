#pragma once

#include "process/command.h"
#include "process/command_context.h"

namespace ppiterm {

// session: commands from standard input, one line after the other, each
// answered at once. A line is split as a line of a command file; a line
// that is not understood or fails gets one error line in its place, and
// the session goes on. At the end of the input it ends with the status of
// its worst line; an output that has gone, or a signal, ends it at once.
std::string parseSession(const Arguments& arguments, Command& command);
CommandStep runSession(CommandContext& context, const Command& command);

// The longest line a session takes; a longer one is an error line.
inline constexpr std::size_t kMaxSessionLine = 64 * 1024;

}  // namespace ppiterm
