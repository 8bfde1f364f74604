#pragma once

#include <string>
#include <string_view>

#include "commands/command.h"
#include "commands/command_context.h"

namespace ppiterm {

// session: commands from standard input, one line after the other, each
// answered at once. A line is split as a line of a command file. Every line,
// a blank one and a comment too, gets one answer: in text the lines of its
// commands and, when it failed, its messages and the commands that did not
// run, closed by the end line ". STATUS", which no other line of an answer
// begins like; in JSON one object on one line. A command that fails ends
// its line; the session goes on. At the end of the input it ends with the
// status of its worst line; a line the input cuts off is not run, and an
// output that has gone, or a signal, ends it at once.
CommandStep runSession(CommandContext& context, const Command& command);

}  // namespace ppiterm
