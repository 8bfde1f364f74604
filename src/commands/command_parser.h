#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"

namespace ppiterm {

struct CommandList {
  std::vector<Command> commands;
  std::string error;  // German, empty when every command was understood
};

// The text of a command file for `run` ("-": standard input), or none with
// the reason in `error`.
using ScriptReader =
    std::function<std::optional<std::string>(const std::string& path, std::string& error)>;

// A command file for `run`, a line at a time.
class ScriptLines {
 public:
  virtual ~ScriptLines() = default;
  // kLine: the next line, without its line end, is in `line`; kTooLong: the
  // next line is longer than kMaxScriptLine (and skipped); kFailed: the
  // file cannot be read, the reason in `error`.
  enum class Next { kLine, kTooLong, kEnd, kFailed };
  virtual Next next(std::string& line, std::string& error) = 0;
};
// Opens a command file, or gives none with the reason in `error`.
using ScriptOpener =
    std::function<std::unique_ptr<ScriptLines>(const std::string& path, std::string& error)>;

// Parses the words in order and gives each command to `take` as soon as it
// is understood, a command file's line by line, so that the commands of a
// long file need not be held; `take` returns false to stop. A command's
// arguments reach up to the next command word. `run FILE` stands for the
// commands of FILE (one or more a line, split into words as a shell does
// for double quotes, "#" begins a comment). Returns the message for the
// first command that is not understood (a line of a file names its line
// number), else an empty text.
std::string forEachCommand(const std::vector<std::string>& words, const ScriptOpener& open,
                           const std::function<bool(Command&&)>& take);

// The same into a list: every command, or an error and no commands.
CommandList parseCommands(const std::vector<std::string>& words, const ScriptReader& read);

// One line as a line of a command file: its commands, or the error; `run`
// is not allowed in it.
CommandList parseCommandLine(std::string_view line);

// The words of one line of a command file, split as a shell splits them:
// blanks (space, tab, carriage return) part the words, a part in double
// quotes belongs to its word with the quotes removed, and "#" at the start
// of a word begins a comment. None when a quote is not closed.
std::optional<std::vector<std::string>> lineWords(std::string_view line);

// The longest line of a command file, its line end not counted.
inline constexpr std::size_t kMaxScriptLine = 64 * 1024;

}  // namespace ppiterm
