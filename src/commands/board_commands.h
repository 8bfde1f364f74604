#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "commands/command_context.h"

namespace ppiterm {

// The commands that work the board once: init, read (and status), write,
// set, clear and toggle, pulse, selftest; and sleep, which waits without
// touching it. Each parse gives the German message for arguments it does
// not understand, or an empty text; the command's name is set already.

std::string parseInit(const Arguments& arguments, Command& command);
CommandStep runInit(CommandContext& context, const Command& command);

// read PN ...: one or more ports of 1-7, as watch takes them.
std::string parsePorts(const Arguments& arguments, Command& command);
std::string parseStatus(const Arguments& arguments, Command& command);
CommandStep runRead(CommandContext& context, const Command& command);

// write PN VALUE [--mask MASK]: with a mask only its bits, the others as
// they are; reports the port's new value.
std::string parseWrite(const Arguments& arguments, Command& command);
CommandStep runWrite(CommandContext& context, const Command& command);

// set, clear and toggle: PN 1-6, then one or more bits 0-7.
std::string parseBits(const Arguments& arguments, Command& command);
CommandStep runBits(CommandContext& context, const Command& command);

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

// selftest: the self-test of the board and its loopback cable
// (board/self_test.h), one line per port pair and direction, then the
// summary; exit status 6 when a line is faulty, 3 when a chip does not
// answer.
CommandStep runSelfTestCommand(CommandContext& context, const Command& command);

}  // namespace ppiterm
