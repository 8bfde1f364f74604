/*
 * Parses and runs sleep and pulse. Each parser fills the Command and returns an empty string, or
 * returns the message that refuses the line. The runners dereference the duration unchecked, so a
 * Command must have passed its parser first. They return no status when the run may go on; a wait
 * cut short by a signal gives a status made from the signal's number.
 */
#include "commands/timed_commands.h"

#include "commands/bit_commands.h"
#include "commands/command_words.h"

namespace ppiterm {
namespace {

std::optional<std::chrono::milliseconds> milliseconds(std::string_view word) {
  std::optional<long> number = parseNumberWord(word, 0, kMaxCommandMilliseconds);
  if (!number) return std::nullopt;
  return std::chrono::milliseconds(*number);
}

std::string timeText() {
  return "(0 bis " + std::to_string(kMaxCommandMilliseconds) + " Millisekunden)";
}

}  // namespace

std::string parseSleep(const Arguments& arguments, Command& command) {
  if (arguments.size() != 1) return "sleep braucht genau eine Zeit " + timeText();
  command.duration = milliseconds(arguments[0]);
  if (!command.duration) return "sleep: Zeit " + shown(arguments[0]) + " ungültig " + timeText();
  return "";
}

CommandStep runSleep(CommandContext& context, const Command& command) {
  // pause() gives false when a signal cut it short; with SIGINT (2) the status is 130.
  if (!context.env.pause(*command.duration)) {
    return kStatusSignalBase + context.env.stopSignal();
  }
  return std::nullopt;
}

std::string parsePulse(const Arguments& arguments, Command& command) {
  if (arguments.size() != 3) {
    return "pulse braucht eine Portnummer " + portRangeText(kLastBoardPort) +
           ", ein Bit (0 bis 7) und eine Zeit " + timeText();
  }
  std::optional<int> pn = parsePort(arguments[0], kLastBoardPort);
  if (!pn) {
    return "pulse: Portnummer " + shown(arguments[0]) + " ungültig " +
           portRangeText(kLastBoardPort);
  }
  std::optional<long> bit = parseNumberWord(arguments[1], 0, 7);
  if (!bit) return "pulse: Bit " + shown(arguments[1]) + " ungültig (0 bis 7)";
  command.duration = milliseconds(arguments[2]);
  if (!command.duration) return "pulse: Zeit " + shown(arguments[2]) + " ungültig " + timeText();
  command.ports = {*pn};
  // Bit 3 gives the mask 0x08; the range check above keeps the shift within eight bits.
  command.mask = static_cast<std::uint8_t>(1u << *bit);
  return "";
}

CommandStep runPulse(CommandContext& context, const Command& command) {
  CommandEnvironment& env = context.env;
  // Asks for the signal when called, not here, since it may arrive during either change or the
  // hold.
  auto stopped = [&]() -> CommandStep { return kStatusSignalBase + env.stopSignal(); };
  if (CommandStep status =
          context.operation(stopped, [&] { return changeBits(context, command, 0xFF); })) {
    return status;
  }
  // Held with the port free; a signal cuts the hold short, and the bit is
  // cleared all the same, so that the line is not left set.
  const bool held = env.pause(*command.duration);
  if (CommandStep status =
          context.operation(stopped, [&] { return changeBits(context, command, 0x00); })) {
    // A failed clearing outranks the signal that cut the hold short.
    return status;
  }
  return held ? std::nullopt : stopped();
}

}  // namespace ppiterm
