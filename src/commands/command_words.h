#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/command.h"

namespace ppiterm {

// What the parsers of the commands share.

// A word of the command line as a message shows it: an empty one as "",
// control characters and bytes that are no UTF-8 escaped (process/messages.h).
std::string shown(std::string_view word);

// A whole word of decimal digits from `low` to `high`.
std::optional<long> parseNumberWord(std::string_view word, long low, long high);

// The longest time a command takes in milliseconds (a day): wait's
// time-out, watch's interval and --for, sleep, a pulse.
inline constexpr long kMaxCommandMilliseconds = 86'400'000;

// A port number from 1 to `last`.
std::optional<int> parsePort(std::string_view word, int last);
// "(1 bis 7)"
std::string portRangeText(int last);

// An option of a command: "--name VALUE" or "--name=VALUE", abbreviated
// as long as it stays unambiguous. `apply` takes the value and says
// whether it is good; if not, the message is "COMMAND: --NAME NEED".
struct CommandOption {
  std::string_view name;
  std::string need;
  std::function<bool(std::string_view value)> apply;
  bool takesValue = true;  // false: a flag, "--name" alone
};

// Takes the options out of `arguments` and leaves the other words in
// `rest`, in order; "--" ends the options. Returns the message for an
// option that is unknown or has no good value, else an empty text.
std::string takeCommandOptions(std::string_view command, const Arguments& arguments,
                               std::span<const CommandOption> options, Arguments& rest);

// The --mask option of write and wait: keeps its word for
// takePortValueAndMask, which checks it, so that a refusal names the word.
CommandOption maskOption(std::optional<std::string_view>& mask);

// "PN VALUE" of write and wait, the words left after the options: the port
// from 1 to `last`, the value, and the mask's word (0xFF without one) into
// `command`. Returns the message for a missing, surplus or refused word,
// else an empty text.
std::string takePortValueAndMask(std::string_view name, const Arguments& rest, int last,
                                 std::optional<std::string_view> mask, Command& command);

}  // namespace ppiterm
