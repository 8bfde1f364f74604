#include "commands/command_runner.h"

#include <string>
#include <vector>

#include "commands/command_parser.h"
#include "commands/command_table.h"
#include "process/exit_status.h"
#include "signals/signal_table.h"
#include "simulator/simulated_board_file.h"

namespace ppiterm {
namespace {

CommandStep runOne(CommandContext& context, const Command& command) {
  const CommandEntry& entry = *findCommand(command.name);
  if (!entry.holdsBoard) return entry.run(context, command);
  return context.operation(
      [&]() -> CommandStep { return kStatusSignalBase + context.env.stopSignal(); },
      [&] { return entry.run(context, command); });
}

// The commands of a line as their words show them, one text for each:
// a session's line has no `run`, so its commands are its groups of words
// from one command word to the next.
std::vector<std::string> commandTexts(std::string_view line) {
  std::vector<std::string> texts;
  for (const std::string& word : lineWords(line).value_or(std::vector<std::string>())) {
    if (findCommand(word) || texts.empty()) {
      texts.emplace_back(shown(word));
    } else {
      texts.back() += " " + shown(word);
    }
  }
  return texts;
}

// `started` is set to how many of the commands began to run.
int runCommands(std::span<const Command> commands, CommandContext& context, std::size_t& started) {
  started = 0;
  try {
    // A signal noted before the first command (while the port was opened)
    // ends the run as it ends that command.
    if (int signo = context.env.stopSignal(); signo && !commands.empty()) {
      return signalStatus(commands.front(), signo);
    }
    for (const Command& command : commands) {
      ++started;
      if (CommandStep status = runOne(context, command)) {
        const int signo = context.env.stopSignal();
        if (signo == 0) return status.status();
        if (status.status() == kStatusSignalBase + signo) return signalStatus(command, signo);
        return worseStatus(status.status(), signalStatus(command, signo));
      }
      // A signal noted during the command's accesses ends the run once they
      // are done: the command finished its bus sequence, the next one does
      // not start.
      if (int signo = context.env.stopSignal()) return kStatusSignalBase + signo;
    }
  } catch (const StateFileError& error) {
    context.env.report(error.what());
    return kStatusNoPort;
  }
  return kStatusDone;
}

// A line of a session: its commands, or the refusal as a command file's
// line would have it.
int runLine(CommandContext& context, std::string_view line, std::vector<std::string>& notRun) {
  const CommandList list = parseCommandLine(line);
  if (!list.error.empty()) {
    context.env.report(list.error);
    return kStatusBadCommand;
  }
  std::size_t started = 0;
  const int status = runCommands(list.commands, context, started);
  if (status != kStatusDone) {
    std::vector<std::string> texts = commandTexts(line);
    for (std::size_t i = started; i < texts.size(); ++i) notRun.push_back(std::move(texts[i]));
  }
  return status;
}

}  // namespace

int signalStatus(const Command& underWay, int signo) {
  if (underWay.name == "watch" && signals::isStopSignal(signo)) return kStatusDone;
  return kStatusSignalBase + signo;
}

CommandContext commandContext(CommandEnvironment& environment) {
  return CommandContext(environment, runLine);
}

int runCommands(std::span<const Command> commands, CommandContext& context) {
  std::size_t started = 0;
  return runCommands(commands, context, started);
}

}  // namespace ppiterm
