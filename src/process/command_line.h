#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process/command.h"

namespace ppiterm {

struct CommandList {
  std::vector<Command> commands;
  std::string error;  // German, empty when every command was understood
};

// The text of a command file for `run` ("-": standard input), or none with
// the reason in `error`.
using ScriptReader =
    std::function<std::optional<std::string>(const std::string& path, std::string& error)>;

// Parses every command before any runs: one that is not understood gives an
// error and no commands. A command's arguments reach up to the next command
// word. `run FILE` is replaced by the commands of FILE (one or more a line,
// split into words as a shell does for double quotes, "#" begins a comment);
// a line that is not understood names its line number.
CommandList parseCommands(const std::vector<std::string>& words, const ScriptReader& read);

// One line as a line of a command file: its commands, or the error; `run`
// is not allowed in it.
CommandList parseCommandLine(std::string_view line);

// The words of one line of a command file, split as a shell splits them:
// blanks (space, tab, carriage return) part the words, a part in double
// quotes belongs to its word with the quotes removed, and "#" at the start
// of a word begins a comment. None when a quote is not closed.
std::optional<std::vector<std::string>> lineWords(std::string_view line);

// Reads a file for `run`, "-" from standard input.
std::optional<std::string> readScriptFile(const std::string& path, std::string& error);

}  // namespace ppiterm
