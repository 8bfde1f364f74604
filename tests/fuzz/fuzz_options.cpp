// The option and command parsers on arbitrary command lines (arguments
// separated by NUL bytes). They must not crash, and
// - a command line they accept gives a valid set: one back end, the
//   simulator's settings only with the simulator, no empty path, ports and
//   values in their ranges; and the same set again when it is written out as
//   a plain command line and parsed once more;
// - getopt itself writes nothing to standard error (its messages are
//   English; the program gives its own);
// - every word read as a value is read as an independent reading of its
//   form reads it (decimal, 0x/&H hex, &O octal, 0b binary, 0 to 255, and
//   nothing else), and the values are written back in every form.
#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command.h"
#include "commands/command_parser.h"
#include "commands/command_table.h"
#include "program/options.h"

namespace {

using ppiterm::BackEnd;
using ppiterm::Command;
using ppiterm::Options;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<std::string> splitArguments(std::string_view data) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= data.size(); ++i) {
    if (i == data.size() || data[i] == '\0') {
      arguments.emplace_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  return arguments;
}

// The one command file there is: "script" holds two commands.
std::optional<std::string> readScript(const std::string& path, std::string& error) {
  if (path == "script") return std::string("init 1=out # a comment\n\nwatch 4 --count 2\n");
  error = "no such file";
  return std::nullopt;
}

// A value word read digit by digit, apart from the program's parser: an
// optional prefix of a letter in either case names the base, then one or
// more digits of that base, up to 255.
std::optional<unsigned> valueOfForm(std::string_view word) {
  unsigned base = 10;
  if (word.size() >= 2) {
    const char letter = static_cast<char>(word[1] | 0x20);
    if (word[0] == '0' && letter == 'x') base = 16;
    if (word[0] == '0' && letter == 'b') base = 2;
    if (word[0] == '&' && letter == 'h') base = 16;
    if (word[0] == '&' && letter == 'o') base = 8;
    if (base != 10) word.remove_prefix(2);
  }
  if (word.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : word) {
    unsigned digit = 99;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > 255) return std::nullopt;
  }
  return value;
}

// `value` in one of its forms, which one chosen by `choice`.
std::string valueText(unsigned value, unsigned choice) {
  auto digits = [](unsigned number, unsigned base) {
    std::string text;
    do {
      text.insert(text.begin(), "0123456789ABCDEF"[number % base]);
      number /= base;
    } while (number != 0);
    return text;
  };
  switch (choice % 5) {
    case 0:
      return std::to_string(value);
    case 1:
      return "0x" + digits(value, 16);
    case 2:
      return "&h" + digits(value, 16);
    case 3:
      return "&O" + digits(value, 8);
    default:
      return "0B" + digits(value, 2);
  }
}

// The commands as the plainest words that mean them, each value in a form
// of its own.
std::vector<std::string> writtenCommands(const std::vector<Command>& commands) {
  std::vector<std::string> words;
  for (const Command& command : commands) {
    const std::string& name = command.name;
    words.push_back(name);
    if (name == "init") {
      for (int pn = 1; pn <= 6; ++pn) {
        if (command.directions[static_cast<std::size_t>(pn)] == ppiterm::kOutput) {
          words.push_back(std::to_string(pn) + "=out");
        }
      }
    } else if (name == "read" || name == "watch") {
      for (int pn : command.ports) words.push_back(std::to_string(pn));
    } else if (name == "write" || name == "wait") {
      words.insert(words.end(), {std::to_string(command.ports[0]),
                                 valueText(command.value, static_cast<unsigned>(words.size()))});
      if (command.mask != 0xFF) {
        words.insert(words.end(),
                     {"--mask", valueText(command.mask, static_cast<unsigned>(words.size()))});
      }
    } else if (name == "pulse") {
      words.insert(words.end(),
                   {std::to_string(command.ports[0]),
                    std::to_string(std::countr_zero(static_cast<unsigned>(command.mask))),
                    std::to_string(command.duration->count())});
    } else if (name == "sleep") {
      words.push_back(std::to_string(command.duration->count()));
    } else if (name == "check") {
      if (command.withSelfTest) words.push_back("--selftest");
    } else if (name == "set" || name == "clear" || name == "toggle") {
      words.push_back(std::to_string(command.ports[0]));
      for (int bit = 0; bit < 8; ++bit) {
        if (command.mask & (1 << bit)) words.push_back(std::to_string(bit));
      }
    }
    if (name == "watch" || name == "wait") {
      words.insert(words.end(), {"--interval", std::to_string(command.interval.count())});
    }
    if (name == "watch") {
      if (command.count) words.insert(words.end(), {"--count", std::to_string(*command.count)});
      if (command.duration) {
        words.insert(words.end(), {"--for", std::to_string(command.duration->count())});
      }
      if (command.vcdFile) words.push_back("--vcd=" + *command.vcdFile);
      if (command.vcdVectors) words.push_back("--vcd-vectors");
    }
    if (name == "wait") {
      words.insert(words.end(), {"--timeout", std::to_string(command.duration->count())});
    }
  }
  return words;
}

// The options as the plainest command line that means them.
std::vector<std::string> written(const Options& options, const std::vector<Command>& commands) {
  std::vector<std::string> words;
  switch (options.backEnd) {
    case BackEnd::kSimulated:
      words.push_back("--simulate");
      break;
    case BackEnd::kDirect:
      words.push_back("--direct");
      break;
    case BackEnd::kPpdev:
      words.insert(words.end(), {"--device", options.device});
      break;
  }
  if (options.simulatedStatus) {
    words.insert(words.end(),
                 {"--sim-status", valueText(*options.simulatedStatus, *options.simulatedStatus)});
  }
  if (options.simulatedStateFile)
    words.insert(words.end(), {"--sim-state", *options.simulatedStateFile});
  if (options.simulatedBoardUnplugged) words.insert(words.end(), {"--sim-board", "none"});
  if (options.simulatedFaults && options.simulatedFaults->empty()) {
    words.insert(words.end(), {"--sim-fault", "none"});
  }
  for (const ppiterm::CableFault& fault :
       options.simulatedFaults.value_or(std::vector<ppiterm::CableFault>{})) {
    words.insert(words.end(), {"--sim-fault", ppiterm::cableFaultText(fault)});
  }
  if (options.traceFile) words.insert(words.end(), {"--trace", *options.traceFile});
  if (options.json) words.push_back("--json");
  if (options.format) words.push_back("--format=" + *options.format);
  if (options.help) words.push_back("--help");
  if (options.version) words.push_back("--version");
  if (!commands.empty()) {
    words.push_back("--");
    std::vector<std::string> commandWords = writtenCommands(commands);
    words.insert(words.end(), commandWords.begin(), commandWords.end());
  }
  return words;
}

struct Parsed {
  ppiterm::OptionsResult options;
  ppiterm::CommandList commands;
};

// Parses with standard error sent into a pipe, and checks that nothing came.
Parsed parse(const std::vector<std::string>& arguments) {
  static int pipeEnds[2] = {-1, -1};
  if (pipeEnds[0] < 0) {
    check(pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0);
  }
  const int savedError = dup(2);
  dup2(pipeEnds[1], 2);
  Parsed parsed;
  parsed.options =
      ppiterm::parseOptions(std::vector<std::string_view>(arguments.begin(), arguments.end()));
  if (parsed.options.error.empty()) {
    parsed.commands = ppiterm::parseCommands(parsed.options.options.commandWords, readScript);
  }
  dup2(savedError, 2);
  close(savedError);
  char byte;
  check(read(pipeEnds[0], &byte, 1) < 0);
  return parsed;
}

bool sameOptions(const Options& a, const Options& b) {
  return a.backEnd == b.backEnd && a.device == b.device && a.traceFile == b.traceFile &&
         a.simulatedStatus == b.simulatedStatus && a.simulatedStateFile == b.simulatedStateFile &&
         a.simulatedFaults == b.simulatedFaults &&
         a.simulatedBoardUnplugged == b.simulatedBoardUnplugged && a.json == b.json &&
         a.format == b.format && a.help == b.help && a.version == b.version;
}

void checkCommand(const Command& command) {
  const std::string& name = command.name;
  check(ppiterm::findCommand(name) != nullptr && name != "run");
  if (name == "init") {
    check(command.ports.empty());
    for (std::size_t pn = 1; pn <= 6; ++pn) {
      check(command.directions[pn] == ppiterm::kInput ||
            command.directions[pn] == ppiterm::kOutput);
    }
  } else if (name == "write" || name == "set" || name == "clear" || name == "toggle") {
    check(command.ports.size() == 1 && command.ports[0] >= 1 && command.ports[0] <= 6);
    check(name == "write" ? (command.value & ~command.mask) == 0 : command.mask != 0);
  } else if (name == "session") {
    check(command.ports.empty());
  } else if (name == "pulse" || name == "sleep") {
    check(command.duration && command.duration->count() >= 0 &&
          command.duration->count() <= 86'400'000);
    check(name == "sleep" ? command.ports.empty()
                          : command.ports.size() == 1 && command.ports[0] >= 1 &&
                                command.ports[0] <= 6 && std::popcount(command.mask) == 1);
  } else if (name == "selftest") {
    Command plain;
    plain.name = name;
    check(command == plain);  // it takes no arguments
  } else if (name == "check") {
    Command plain;
    plain.name = name;
    plain.withSelfTest = command.withSelfTest;
    check(command == plain);  // --selftest alone
  } else {
    check(!command.ports.empty());
    for (int pn : command.ports) check(pn >= 1 && pn <= 7);
    check(command.interval.count() >= 1);
    check(!command.count || *command.count >= 1);
    check(name != "wait" ||
          (command.ports.size() == 1 && command.duration && (command.value & ~command.mask) == 0));
    check(!command.vcdFile || !command.vcdFile->empty());
    check(!command.vcdVectors || command.vcdFile);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments =
      splitArguments(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string& word : arguments) {
    const std::optional<std::uint8_t> value = ppiterm::parseCommandValue(word);
    const std::optional<unsigned> expected = valueOfForm(word);
    check(value.has_value() == expected.has_value());
    check(!value || *value == *expected);
  }
  const Parsed parsed = parse(arguments);
  if (!parsed.options.error.empty()) return 0;
  const Options& options = parsed.options.options;
  check(!options.device.empty());
  check(!options.traceFile || !options.traceFile->empty());
  check(!options.simulatedStatus || options.backEnd == BackEnd::kSimulated);
  check(!options.simulatedStateFile || options.backEnd == BackEnd::kSimulated);
  check(!options.simulatedFaults || options.backEnd == BackEnd::kSimulated);
  if (options.simulatedFaults) check(ppiterm::cableFaultConflict(*options.simulatedFaults).empty());
  check(!options.json || !options.commandWords.empty());
  const ppiterm::CommandList& commands = parsed.commands;
  if (!commands.error.empty()) {
    check(commands.commands.empty());  // one fault and nothing runs
    return 0;
  }
  check(options.commandWords.empty() || !commands.commands.empty());
  for (const Command& command : commands.commands) checkCommand(command);

  const Parsed again = parse(written(options, commands.commands));
  check(again.options.error.empty() && again.commands.error.empty());
  check(sameOptions(again.options.options, options));
  check(again.commands.commands == commands.commands);
  return 0;
}
