#pragma once

#include "commands/command.h"
#include "commands/command_context.h"

namespace ppiterm {

// selftest: the self-test of the board and its loopback cable (app/self_test.h),
// one line per port pair and direction, then the summary; exit status 6 when
// a line is faulty, 3 when a chip does not answer.
std::string parseSelfTest(const Arguments& arguments, Command& command);
CommandStep runSelfTestCommand(CommandContext& context, const Command& command);

}  // namespace ppiterm
