#include "commands/bit_commands.h"

#include "board/board_sequences.h"
#include "commands/command_words.h"

namespace ppiterm {
namespace {

std::string parseBits(std::string_view name, const Arguments& arguments, Command& command) {
  const std::string prefix(name);
  if (arguments.size() < 2) {
    return prefix + " braucht eine Portnummer " + portRangeText(kLastBoardPort) +
           " und ein oder mehrere Bits (0 bis 7)";
  }
  std::optional<int> pn = parsePort(arguments[0], kLastBoardPort);
  if (!pn) {
    return prefix + ": Portnummer " + shown(arguments[0]) + " ungültig " +
           portRangeText(kLastBoardPort);
  }
  command.ports = {*pn};
  command.mask = 0;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::optional<long> bit = parseNumberWord(arguments[i], 0, 7);
    if (!bit) return prefix + ": Bit " + shown(arguments[i]) + " ungültig (0 bis 7)";
    const auto flag = static_cast<std::uint8_t>(1u << *bit);
    if (command.mask & flag)
      return prefix + ": Bit " + std::to_string(*bit) + " ist zweimal genannt";
    command.mask |= flag;
  }
  return "";
}

}  // namespace

std::string parseSet(const Arguments& arguments, Command& command) {
  return parseBits("set", arguments, command);
}

std::string parseClear(const Arguments& arguments, Command& command) {
  return parseBits("clear", arguments, command);
}

std::string parseToggle(const Arguments& arguments, Command& command) {
  return parseBits("toggle", arguments, command);
}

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

CommandStep runBits(CommandContext& context, const Command& command) {
  if (command.name == "toggle") return changeBits(context, command, std::nullopt);
  return changeBits(context, command, command.name == "set" ? 0xFF : 0x00);
}

CommandStep runMaskedWrite(CommandContext& context, const Command& command) {
  return changeBits(context, command, command.value);
}

}  // namespace ppiterm
