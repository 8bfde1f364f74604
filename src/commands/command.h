#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_state.h"

namespace ppiterm {

// One command for scripts, as parsed from the command line, a command file
// or a line of a session. What each field means for which command is said
// in its table entry (command_table.h).
struct Command {
  std::string name;        // the command word: "status" is a read of port 7
  std::vector<int> ports;  // read and watch: the ports in order; the others: the one port
  // init: the direction of each port PN 1-6 ([0] unused); unnamed ports are inputs.
  std::array<Direction, 7> directions{0, kInput, kInput, kInput, kInput, kInput, kInput};
  std::uint8_t value = 0;  // write, wait
  // write and wait: the bits that count (--mask); set, clear and toggle: their bits.
  std::uint8_t mask = 0xFF;
  std::chrono::milliseconds interval{100};  // watch and wait: time between two reads
  std::optional<long> count;                // watch: end after this many changes
  // watch: end after this long (--for); wait: give up after this long (--timeout).
  std::optional<std::chrono::milliseconds> duration;
  std::optional<std::string> vcdFile;  // watch: the waveform file
  bool vcdVectors = false;             // watch: each port as one 8-bit vector in it
  bool withSelfTest = false;           // check: the self-test after the board answered

  bool operator==(const Command&) const = default;
};

// The words after a command word, up to the next command word.
using Arguments = std::vector<std::string_view>;

// What a command's run, or a step of it, gives back: go on (with the next
// step, or the next command), or end the run with an exit status whose
// reason is told already.
class CommandStep {
 public:
  constexpr CommandStep() = default;
  // Implicit, so that a run says `return kStatusNoAnswer;`.
  constexpr CommandStep(int status) : status_(status) {}

  constexpr bool ends() const { return status_.has_value(); }
  constexpr explicit operator bool() const { return ends(); }
  // The status it ends with; only where it ends.
  constexpr int status() const { return *status_; }
  constexpr int statusOr(int goingOn) const { return status_.value_or(goingOn); }

 private:
  std::optional<int> status_;
};

// Go on with the next step or command.
inline constexpr CommandStep kGoOn{};

// What the parsers of the commands share.

// A word of the command line as a message shows it: an empty one as "",
// control characters and bytes that are no UTF-8 escaped (escaped_text.h).
std::string shown(std::string_view word);

// The parse of a command that takes no arguments (status, selftest, session).
std::string parseNoArguments(const Arguments& arguments, Command& command);

// A whole word of decimal digits from `low` to `high`.
std::optional<long> parseNumberWord(std::string_view word, long low, long high);

// The longest time a command takes in milliseconds (a day): wait's
// time-out, watch's interval and --for, sleep, a pulse.
inline constexpr long kMaxCommandMilliseconds = 86'400'000;

// A port number from 1 to `last`.
std::optional<int> parsePort(std::string_view word, int last);
// The same added to `command.ports`, or the message "NAME: Portnummer WORD
// ungültig (1 bis LAST)".
std::string takePort(std::string_view word, int last, Command& command);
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
// `command`. Returns the message for a missing, surplus or refused word, or
// for a value with bits outside the mask (ending with `outsideMask`, what
// that would do), else an empty text.
std::string takePortValueAndMask(const Arguments& rest, int last,
                                 std::optional<std::string_view> mask, std::string_view outsideMask,
                                 Command& command);

// A value a script gives a command, taken exactly or refused: a whole
// number from 0 to 255 written in decimal ("165"), hex after "0x" or "0X"
// ("0xA5") or "&H" ("&HA5"), octal after "&O" ("&O245") or binary after
// "0b" ("0b10100101"); the letter of a prefix in either case. Nothing else:
// no blank, sign, point, unit or trailing character. (The byte entry of the
// screens reads more leniently: the operator sees its result at once.)
std::optional<std::uint8_t> parseCommandValue(std::string_view word);

// How the forms are named in a refusal.
inline constexpr std::string_view kCommandValueForms =
    "0 bis 255: dezimal, 0x.. oder &H.. hexadezimal, &O.. oktal, 0b.. binär";

}  // namespace ppiterm
