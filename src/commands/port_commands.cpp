/*
 * Parses and runs the commands that set up the board or move whole bytes through its ports. Each
 * parser leaves ports, directions, value and mask in the Command, and the run trusts these without
 * checking them again. A run returns nullopt to let the next command start, or an exit status that
 * ends the list; every bus access can end in the no-answer status.
 */
#include "commands/port_commands.h"

#include "board/board_sequences.h"
#include "commands/bit_commands.h"
#include "commands/command_value.h"
#include "commands/command_words.h"

namespace ppiterm {

std::string parseInit(const Arguments& arguments, Command& command) {
  // Indexed by the port number itself, 1 to 6, so slot 0 stays unused. It catches "1=in 1=out",
  // where the later word would otherwise win silently.
  std::array<bool, 7> named{};
  for (std::string_view argument : arguments) {
    std::size_t equals = argument.find('=');
    std::optional<int> pn;
    std::string_view direction;
    if (equals != argument.npos) {
      pn = parsePort(argument.substr(0, equals), kLastBoardPort);
      direction = argument.substr(equals + 1);
    }
    // An argument without "=" leaves pn empty and is refused here too.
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
  // The directions must be in the board state before the control words are computed from it, and
  // those before the board is initialised. The state therefore holds the new directions even when
  // the board does not answer.
  board.directions = command.directions;
  computeControlWords(board);
  if (!context.answered([&] { initialiseBoard(context.env.bus, board); })) {
    return context.noAnswer("Initialisierung: keine Antwort beim Schreiben");
  }
  return context.output(context.env.json ? controlWordsJson(board) : controlWordsText(board));
}

std::string parsePorts(std::string_view name, const Arguments& arguments, Command& command) {
  for (std::string_view argument : arguments) {
    std::optional<int> pn = parsePort(argument, kStatusLinesPort);
    if (!pn) {
      return std::string(name) + ": Portnummer " + shown(argument) + " ungültig " +
             portRangeText(kStatusLinesPort);
    }
    command.ports.push_back(*pn);
  }
  if (command.ports.empty()) {
    return std::string(name) + " braucht eine oder mehrere Portnummern " +
           portRangeText(kStatusLinesPort);
  }
  return "";
}

std::string parseRead(const Arguments& arguments, Command& command) {
  return parsePorts("read", arguments, command);
}

std::string parseStatus(const Arguments& arguments, Command& command) {
  // Filling in the port here lets status share runRead with read.
  command.ports = {kStatusLinesPort};
  return arguments.empty() ? "" : "status erwartet keine Argumente";
}

CommandStep runRead(CommandContext& context, const Command& command) {
  // Each value is reported before the next port is read, so earlier results are already out when a
  // later port does not answer.
  for (int pn : command.ports) {
    std::optional<std::uint8_t> value = context.read(pn);
    if (!value) return kStatusNoAnswer;
    if (CommandStep status = context.report({command.name, pn, *value})) return status;
  }
  return std::nullopt;
}

std::string parseWrite(const Arguments& arguments, Command& command) {
  std::optional<std::string_view> mask;
  const CommandOption options[] = {maskOption(mask)};
  Arguments rest;
  std::string error = takeCommandOptions("write", arguments, options, rest);
  if (error.empty()) error = takePortValueAndMask("write", rest, kLastBoardPort, mask, command);
  if (!error.empty()) return error;
  // Value 0x18 with mask 0x0F leaves 0x10 and is refused. Without --mask the mask is 0xFF and
  // nothing can be left over, so *mask is read only when the option was given.
  if (command.value & ~command.mask) {
    return "write: Wert " + shown(rest[1]) + " hat Bits außerhalb der Maske " + shown(*mask) +
           "; nur die Bits der Maske werden geschrieben";
  }
  return "";
}

CommandStep runWrite(CommandContext& context, const Command& command) {
  // A full mask replaces the whole byte, so the port need not be read first. The value reported
  // below is the one sent, not one read back.
  if (command.mask != 0xFF) return runMaskedWrite(context, command);
  const int pn = command.ports.front();
  if (!context.answered([&] { writePortByte(context.env.bus, pn, command.value); })) {
    return context.noAnswer(CommandContext::portText(pn) + ": keine Antwort beim Schreiben");
  }
  return context.report({command.name, pn, command.value});
}

}  // namespace ppiterm
