#include <bit>

#include "board/board_sequences.h"
#include "board/self_test.h"
#include "commands/command_table.h"

namespace ppiterm {
namespace {

std::string timeText() {
  return "(0 bis " + std::to_string(kMaxCommandMilliseconds) + " Millisekunden)";
}

// The time of sleep and pulse into `command.duration`, or the message.
std::string takeTime(std::string_view word, Command& command) {
  if (auto number = parseNumberWord(word, 0, kMaxCommandMilliseconds)) {
    command.duration = std::chrono::milliseconds(*number);
    return "";
  }
  return command.name + ": Zeit " + shown(word) + " ungültig " + timeText();
}

// A bit number 0-7 into `flag`, or the message.
std::string takeBit(std::string_view word, const Command& command, std::uint8_t& flag) {
  std::optional<long> bit = parseNumberWord(word, 0, 7);
  if (!bit) return command.name + ": Bit " + shown(word) + " ungültig (0 bis 7)";
  flag = static_cast<std::uint8_t>(1u << *bit);
  return "";
}

// The bits of `command.mask` of port `command.ports[0]` changed as `value`
// says (none: inverted), in the operation under way; reports the port's
// new value under the command's name.
CommandStep changeBits(CommandContext& context, const Command& command,
                       std::optional<std::uint8_t> value) {
  const int pn = command.ports.front();
  std::uint8_t after = 0;
  // One operation on the port: the read, the change and the write together.
  if (!context.answered([&] {
        after = changePortBits(context.env.bus, context.env.board, pn, command.mask, value);
      })) {
    return context.noAnswer(CommandContext::portText(pn) + ": keine Antwort beim Ändern der Bits");
  }
  return context.report({command.name, pn, after});
}

}  // namespace

std::string parseInit(const Arguments& arguments, Command& command) {
  std::array<bool, 7> named{};
  for (std::string_view argument : arguments) {
    std::size_t equals = argument.find('=');
    std::optional<int> pn;
    std::string_view direction;
    if (equals != argument.npos) {
      pn = parsePort(argument.substr(0, equals), kLastBoardPort);
      direction = argument.substr(equals + 1);
    }
    if (!pn || (direction != "in" && direction != "out")) {
      return "init: " + shown(argument) +
             " ungültig (erwartet: PN=in oder PN=out mit PN von 1 bis 6)";
    }
    auto index = static_cast<std::size_t>(*pn);
    if (named[index]) return "init: Port " + std::to_string(*pn) + " ist zweimal genannt";
    named[index] = true;
    command.directions[index] = direction == "in" ? kInput : kOutput;
  }
  return "";
}

CommandStep runInit(CommandContext& context, const Command& command) {
  BoardState& board = context.env.board;
  board.directions = command.directions;
  computeControlWords(board);
  if (!context.answered([&] { initialiseBoard(context.env.bus, board); })) {
    return context.noAnswer("Initialisierung: keine Antwort beim Schreiben");
  }
  return context.output(context.env.json ? controlWordsJson(board) : controlWordsText(board));
}

std::string parsePorts(const Arguments& arguments, Command& command) {
  for (std::string_view argument : arguments) {
    if (std::string error = takePort(argument, kStatusLinesPort, command); !error.empty()) {
      return error;
    }
  }
  if (command.ports.empty()) {
    return command.name + " braucht eine oder mehrere Portnummern " +
           portRangeText(kStatusLinesPort);
  }
  return "";
}

std::string parseStatus(const Arguments& arguments, Command& command) {
  command.ports = {kStatusLinesPort};
  return parseNoArguments(arguments, command);
}

CommandStep runRead(CommandContext& context, const Command& command) {
  for (int pn : command.ports) {
    std::optional<std::uint8_t> value = context.read(pn);
    if (!value) return kStatusNoAnswer;
    if (CommandStep status = context.report({command.name, pn, *value})) return status;
  }
  return kGoOn;
}

std::string parseWrite(const Arguments& arguments, Command& command) {
  std::optional<std::string_view> mask;
  const CommandOption options[] = {maskOption(mask)};
  Arguments rest;
  std::string error = takeCommandOptions("write", arguments, options, rest);
  if (!error.empty()) return error;
  return takePortValueAndMask(rest, kLastBoardPort, mask,
                              "; nur die Bits der Maske werden geschrieben", command);
}

CommandStep runWrite(CommandContext& context, const Command& command) {
  if (command.mask != 0xFF) return changeBits(context, command, command.value);
  const int pn = command.ports.front();
  if (!context.answered([&] { writePortByte(context.env.bus, pn, command.value); })) {
    return context.noAnswer(CommandContext::portText(pn) + ": keine Antwort beim Schreiben");
  }
  return context.report({command.name, pn, command.value});
}

std::string parseBits(const Arguments& arguments, Command& command) {
  if (arguments.size() < 2) {
    return command.name + " braucht eine Portnummer " + portRangeText(kLastBoardPort) +
           " und ein oder mehrere Bits (0 bis 7)";
  }
  if (std::string error = takePort(arguments[0], kLastBoardPort, command); !error.empty()) {
    return error;
  }
  command.mask = 0;
  for (std::string_view word : std::span(arguments).subspan(1)) {
    std::uint8_t flag = 0;
    if (std::string error = takeBit(word, command, flag); !error.empty()) return error;
    if (command.mask & flag) {
      return command.name + ": Bit " + std::to_string(std::countr_zero(flag)) +
             " ist zweimal genannt";
    }
    command.mask |= flag;
  }
  return "";
}

CommandStep runBits(CommandContext& context, const Command& command) {
  if (command.name == "toggle") return changeBits(context, command, std::nullopt);
  return changeBits(context, command, command.name == "set" ? 0xFF : 0x00);
}

std::string parseSleep(const Arguments& arguments, Command& command) {
  if (arguments.size() != 1) return "sleep braucht genau eine Zeit " + timeText();
  return takeTime(arguments[0], command);
}

CommandStep runSleep(CommandContext& context, const Command& command) {
  if (!context.env.pauseUntil(context.env.clock() + *command.duration)) {
    return kStatusSignalBase + context.env.stopSignal();
  }
  return kGoOn;
}

std::string parsePulse(const Arguments& arguments, Command& command) {
  if (arguments.size() != 3) {
    return "pulse braucht eine Portnummer " + portRangeText(kLastBoardPort) +
           ", ein Bit (0 bis 7) und eine Zeit " + timeText();
  }
  std::string error = takePort(arguments[0], kLastBoardPort, command);
  if (error.empty()) error = takeBit(arguments[1], command, command.mask);
  if (error.empty()) error = takeTime(arguments[2], command);
  return error;
}

CommandStep runPulse(CommandContext& context, const Command& command) {
  CommandEnvironment& env = context.env;
  auto stopped = [&]() -> CommandStep { return kStatusSignalBase + env.stopSignal(); };
  if (CommandStep status =
          context.operation(stopped, [&] { return changeBits(context, command, 0xFF); })) {
    return status;
  }
  // Held with the port free; a signal cuts the hold short, and the bit is
  // cleared all the same, so that the line is not left set.
  const bool held = env.pauseUntil(env.clock() + *command.duration);
  if (CommandStep status =
          context.operation(stopped, [&] { return changeBits(context, command, 0x00); })) {
    return status;
  }
  return held ? kGoOn : stopped();
}

CommandStep runSelfTestCommand(CommandContext& context, const Command&) {
  CommandEnvironment& env = context.env;
  const SelfTestResult result = runSelfTest(env.bus, env.board);
  for (const PairTest& pair : result.pairs) {
    if (CommandStep status = context.output(env.json ? pairTestJson(pair) : pairTestText(pair))) {
      return status;
    }
  }
  if (!result.complete()) {
    if (!env.json) {
      if (CommandStep status = context.output("Selbsttest abgebrochen. " + boardResetText())) {
        return status;
      }
    }
    return context.noAnswer("Selbsttest: " + silentChipText(result));
  }
  if (!env.json) {
    if (CommandStep status = context.output(selfTestSummary(result))) return status;
  }
  if (result.faultCount() > 0) return kStatusFaultFound;
  return kGoOn;
}

}  // namespace ppiterm
