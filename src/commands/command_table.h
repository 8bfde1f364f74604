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
  // run from the options on is the program's (program/check_command.h).
  bool standsAlone = false;
};

// Every command, in the order of the help text.
std::span<const CommandEntry> commandTable();

// The entry named `name`, or null.
const CommandEntry* findCommand(std::string_view name);

// The commands' part of --help: one entry after the other.
std::string commandsUsageText();

}  // namespace ppiterm
