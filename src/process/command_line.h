#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/board_state.h"

namespace ppiterm {

// One command for scripts, as parsed from the command line or a command file.
struct Command {
  enum class Kind { kInit, kRead, kWrite, kWatch };

  Kind kind = Kind::kRead;
  std::string name;        // the command word: "status" is a read of port 7
  std::vector<int> ports;  // read and watch: the ports in order; write: the one port
  // init: the direction of each port PN 1-6 ([0] unused); unnamed ports are inputs.
  std::array<Direction, 7> directions{0, kInput, kInput, kInput, kInput, kInput, kInput};
  std::uint8_t value = 0;                   // write
  std::chrono::milliseconds interval{100};  // watch: time between two reads
  std::optional<long> count;                // watch: end after this many changes

  bool operator==(const Command&) const = default;
};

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

// A VALUE of `write`: every form the byte entry accepts (decimal, &H, &O;
// 0 to 255), after the entry's own rule for blanks, quotes and commas; and
// also 0x with one or more hex digits, as shell users write it.
std::optional<std::uint8_t> parseCommandByte(std::string_view word);

// Reads a file for `run`, "-" from standard input.
std::optional<std::string> readScriptFile(const std::string& path, std::string& error);

}  // namespace ppiterm
