#include "process/watch_commands.h"

#include <limits>

#include "process/command_words.h"
#include "process/ending_signals.h"
#include "process/port_commands.h"

namespace ppiterm {
namespace {

constexpr long kMaxInterval = 86'400'000;  // a day, in milliseconds

// An option of milliseconds from 1 to a day.
CommandOption millisecondsOption(std::string_view name, std::string_view need,
                                 std::chrono::milliseconds& target) {
  return {name, need, [&target](std::string_view value) {
            auto number = parseNumberWord(value, 1, kMaxInterval);
            if (number) target = std::chrono::milliseconds(*number);
            return number.has_value();
          }};
}

// SIGINT, SIGTERM or SIGHUP end a watch and the run as done; any other
// ending signal ends it with 128 + its number.
int endOfWatch(const CommandContext& context) {
  const int signo = context.env.stopSignal();
  return ending_signals::isStopSignal(signo) ? kStatusDone : kStatusSignalBase + signo;
}

// One read of every port of a watch; a signal while waiting for the board
// ends the watch as a signal during its sleep does.
CommandStep readAll(CommandContext& context, const Command& command,
                    std::vector<std::uint8_t>& values) {
  return context.operation([&]() -> CommandStep { return endOfWatch(context); },
                           [&]() -> CommandStep {
                             for (int pn : command.ports) {
                               std::optional<std::uint8_t> value = context.read(pn);
                               if (!value) return kStatusNoAnswer;
                               values.push_back(*value);
                             }
                             return std::nullopt;
                           });
}

}  // namespace

std::string parseWatch(const Arguments& arguments, Command& command) {
  const CommandOption options[] = {
      millisecondsOption("interval", "braucht eine Zahl von 1 bis 86400000 (Millisekunden)",
                         command.interval),
      {"count", "braucht eine Zahl ab 1",
       [&](std::string_view value) {
         command.count = parseNumberWord(value, 1, std::numeric_limits<long>::max());
         return command.count.has_value();
       }},
  };
  Arguments ports;
  std::string error = takeCommandOptions("watch", arguments, options, ports);
  if (!error.empty()) return error;
  return parsePorts("watch", ports, command);
}

// Reads the ports, prints a line for each at the start and one for each
// change after it, and sleeps between two reads.
CommandStep runWatch(CommandContext& context, const Command& command) {
  CommandEnvironment& env = context.env;
  std::vector<std::uint8_t> values;
  if (CommandStep status = readAll(context, command, values)) return status;
  std::string time = env.now();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (CommandStep status = context.report({command.name, command.ports[i], values[i], time})) {
      return status;
    }
  }
  if (CommandStep status = context.flush()) return status;
  long changes = 0;
  for (;;) {
    if (!env.pause(command.interval)) return endOfWatch(context);
    std::vector<std::uint8_t> next;
    if (CommandStep status = readAll(context, command, next)) return status;
    time = env.now();
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (next[i] == values[i]) continue;
      if (CommandStep status = context.report({command.name, command.ports[i], next[i], time})) {
        return status;
      }
      if (command.count && ++changes >= *command.count) return context.flush();
    }
    if (CommandStep status = context.flush()) return status;
    values = std::move(next);
  }
}

}  // namespace ppiterm
