#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commands/command.h"
#include "commands/command_context.h"

namespace ppiterm {

// One command for scripts. A new command is one entry in the table; the
// help text, the parser and the runner take everything from it.
struct CommandEntry {
  std::string_view name;
  // Its lines in --help: the words it takes after the name, and what it
  // does (German; lines separated by '\n').
  std::string_view synopsis;
  std::string_view help;
  // Takes the arguments into `command` (its name is set already); returns
  // the German message for arguments it does not understand, else empty.
  // Null for `run`, which the parser replaces by the commands of its file.
  std::string (*parse)(const Arguments& arguments, Command& command);
  // Null for `run`, and for a command that stands alone.
  CommandStep (*run)(CommandContext& context, const Command& command);
  // Whether the run holds the shared simulated board (--sim-state) for the
  // whole command; the others take it for each of their reads.
  bool holdsBoard = true;
  // Whether it stands only on the command line: not in a command file, nor
  // in a line of a session.
  bool commandLineOnly = false;
  // Whether it stands alone and opens the port itself (`check`): its whole
  // run from the options on is the program's (program/program.h).
  bool standsAlone = false;
};

// The entries' parsers and runs, each in the file of its kind of command.
// A parse gives the German message for arguments it does not understand, or
// an empty text; the command's name is set already.

// board_commands.cpp: the commands that work the board once, and sleep.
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
// sleep MS: waits without touching the board; a signal ends it with 128 + n.
std::string parseSleep(const Arguments& arguments, Command& command);
CommandStep runSleep(CommandContext& context, const Command& command);
// pulse PN BIT MS: each change one operation on the board with the port free
// in between. A signal during the hold cuts it short: the bit is cleared all
// the same, then 128 + n.
std::string parsePulse(const Arguments& arguments, Command& command);
CommandStep runPulse(CommandContext& context, const Command& command);
// selftest (board/self_test.h): one line per port pair and direction, then
// the summary; status 6 when a line is faulty, 3 when a chip does not answer.
CommandStep runSelfTestCommand(CommandContext& context, const Command& command);

// watch_commands.cpp: watch reports each change; wait reads port PN until
// (value & mask) is VALUE, then its line; after the time-out the message
// with the last value and status 5.
std::string parseWatch(const Arguments& arguments, Command& command);
CommandStep runWatch(CommandContext& context, const Command& command);
std::string parseWait(const Arguments& arguments, Command& command);
CommandStep runWait(CommandContext& context, const Command& command);

// session.cpp: commands from standard input, one line after the other, each
// answered at once. A line is split as a line of a command file. Every line,
// a blank one and a comment too, gets one answer: in text the lines of its
// commands and, when it failed, its messages and the commands that did not
// run, closed by the end line ". STATUS", which no other line of an answer
// begins like; in JSON one object on one line. A command that fails ends
// its line; the session goes on. At the end of the input it ends with the
// status of its worst line; a line the input cuts off is not run, and an
// output that has gone, or a signal, ends it at once.
CommandStep runSession(CommandContext& context, const Command& command);

// Every command, in the order of the help text.
std::span<const CommandEntry> commandTable();

// The entry named `name`, or null.
const CommandEntry* findCommand(std::string_view name);

// The commands' part of --help: one entry after the other.
std::string commandsUsageText();

}  // namespace ppiterm
