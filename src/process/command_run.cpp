#include "process/command_run.h"

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <sstream>

#include "process/back_end.h"
#include "process/command_line.h"
#include "process/command_output.h"
#include "process/command_table.h"
#include "process/error_report.h"
#include "process/stop_signals.h"
#include "process/time_stamp.h"
#include "process/trace_report.h"

namespace ppiterm {
namespace {

CommandStep runOne(CommandContext& context, const Command& command) {
  const CommandEntry& entry = *findCommand(command.name);
  if (!entry.holdsBoard) return entry.run(context, command);
  return context.operation(
      [&]() -> CommandStep { return kStatusSignalBase + context.env.stopSignal(); },
      [&] { return entry.run(context, command); });
}

// A command file as the first look at the command line sees it: empty, to
// be read later.
std::optional<std::string> deferScripts(const std::string&, std::string&) {
  return std::string();
}

// Where the board is reached, for the no-answer message.
std::string portPlace(const Options& options) {
  if (options.backEnd != BackEnd::kSimulated) return "über " + options.device;
  return options.simulatedBoardUnplugged ? "am simulierten Port ohne Karte (--sim-board none)"
                                         : "von der simulierten Karte";
}

}  // namespace

int runCommands(const std::vector<Command>& commands, CommandContext& context) {
  try {
    for (const Command& command : commands) {
      if (int signo = context.env.stopSignal()) return kStatusSignalBase + signo;
      if (CommandStep status = runOne(context, command)) return *status;
    }
  } catch (const StateFileError& error) {
    context.env.report(error.what());
    return kStatusNoPort;
  }
  return kStatusDone;
}

int runCommands(const std::vector<Command>& commands, CommandEnvironment& environment) {
  CommandContext context(environment);
  return runCommands(commands, context);
}

int runCommandLine(const Options& options) {
  // The command line's own words first, so that a mistake there is told
  // before the port is opened; the command files are read only after root
  // has been given up, with the operator's own rights.
  CommandList list = parseCommands(options.commandWords, deferScripts);
  if (!list.error.empty()) {
    reportUsageError(list.error, kCommandsHint);
    return kStatusBadCommand;
  }

  OpenBackEnd backEnd;
  std::unique_ptr<SimulatedBoardFile> boardFile;
  const bool opened =
      reportingFailures([&] {
        backEnd = openBackEnd(options);
        // After the back end: root has been given up, the file is the operator's.
        if (options.simulatedStateFile) {
          boardFile = std::make_unique<SimulatedBoardFile>(
              *options.simulatedStateFile, options.simulatedStatus, options.simulatedFaults);
        }
        return true;
      }).has_value();
  if (!opened) return kStatusNoPort;
  list = parseCommands(options.commandWords, readScriptFile);
  if (!list.error.empty()) {
    reportUsageError(list.error, kCommandsHint);
    return kStatusBadCommand;
  }

  stop_signals::install();
  BoardState board;
  EppBus bus(backEnd.port());
  CommandOutput out(STDOUT_FILENO);
  CommandEnvironment environment{
      .bus = bus,
      .board = board,
      .portPlace = portPlace(options),
      .boardFile = boardFile.get(),
      .simulatedBoard = backEnd.simulatedBoard,
      .json = options.json,
      .format = options.format.value_or(""),
      .output = [&out](std::string_view line) { return out.line(line); },
      .flush = [&out] { return out.flush(); },
      .report =
          [&out](std::string_view message) {
            // What came before the message is shown before it.
            out.flush();
            reportError(message);
          },
      .pause = stop_signals::pause,
      .stopSignal = stop_signals::received,
      .now = [] { return std::chrono::system_clock::now(); },
      .clock = [] { return std::chrono::steady_clock::now(); },
  };
  int status = runCommands(list.commands, environment);
  if (std::optional<int> ended = out.flush(); ended && status == kStatusDone) status = *ended;
  // The trace's report comes in any case; a failed command's status comes first.
  std::ostringstream traceLoss;
  const int traceStatus = reportTrace(backEnd.trace.get(), traceLoss);
  reportLines(traceLoss.str());
  return status != kStatusDone ? status : traceStatus;
}

}  // namespace ppiterm
