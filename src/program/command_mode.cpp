#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "bus/port_io.h"
#include "commands/command_parser.h"
#include "commands/command_runner.h"
#include "commands/command_table.h"
#include "process/messages.h"
#include "program/back_end.h"
#include "program/command_files.h"
#include "program/command_output.h"
#include "program/program.h"
#include "signals/signal_table.h"
#include "signals/signal_waits.h"

namespace ppiterm {
namespace {

// Where the board is reached, for the no-answer message.
std::string portPlace(const Options& options) {
  // --direct uses no device: the port's addresses.
  if (options.backEnd == BackEnd::kDirect) {
    return "über den Druckerport an 0x" + ioAddressText(kPrinterPortBase) + "-0x" +
           ioAddressText(static_cast<std::uint16_t>(kPrinterPortBase + 7)) + " (--direct)";
  }
  if (options.backEnd != BackEnd::kSimulated) return "über " + options.device;
  return options.simulatedBoardUnplugged ? "am simulierten Port ohne Karte (--sim-board none)"
                                         : "von der simulierten Karte";
}

}  // namespace

int runCommandLine(const Options& options) {
  // The command line's own words first, so that a mistake there is told
  // before the port is opened; the command files are read only after root
  // has been given up, with the operator's own rights.
  auto refuse = [](const std::string& message, std::string_view hint) {
    reportUsageError(message, hint);
    return kStatusBadCommand;
  };
  // A command file, at this first look, is empty: it is read later.
  CommandList list = parseCommands(options.commandWords, [](const std::string&, std::string&) {
    return std::optional<std::string>("");
  });
  if (!list.error.empty()) {
    // One of the program's options among the commands: it belongs before them.
    for (const std::string& word : options.commandWords) {
      if (!isProgramOption(word) || list.error.find("Tipp:") != std::string::npos) continue;
      list.error += ". Tipp: Optionen wie " + word.substr(0, word.find('=')) +
                    " stehen vor dem ersten Befehl.";
      break;
    }
    return refuse(list.error, kCommandsHint);
  }

  // A command that stands alone opens the port itself.
  for (const Command& command : list.commands) {
    const CommandEntry* entry = findCommand(command.name);
    if (!entry || !entry->standsAlone) continue;
    if (list.commands.size() > 1) {
      return refuse(std::string(entry->name) + " steht allein, ohne weitere Befehle",
                    kCommandsHint);
    }
    return runCheck(options, command);  // the one command that stands alone
  }

  // Until the commands' own handling of signals is installed, a signal ends
  // the program at once; for a watch as a stop signal ends it later.
  if (!list.commands.empty() && signalStatus(list.commands.front(), SIGTERM) == kStatusDone) {
    signals::enter(signals::Phase::kStartOfWatch);
  }
  OpenBackEnd backEnd;
  bool opened = false;
  try {
    opened = reportingFailures([&] {
               backEnd = openBackEnd(options, list.commands);
               return true;
             }).has_value();
  } catch (const OutputConflictError& conflict) {
    return refuse(conflict.what(), kOptionsHint);
  }
  if (!opened) return kStatusNoPort;
  // Every line of the command files is checked before the first command
  // runs; then they are read again and run as they are read, so that a
  // file's commands are never all held at once.
  ScriptFiles files;
  const ScriptOpener open = [&files](const std::string& path, std::string& error) {
    return files.open(path, error);
  };
  // The waveform files the command files name, before any command runs.
  std::string conflict;
  const std::string error = forEachCommand(options.commandWords, open, [&](Command&& command) {
    if (conflict.empty() && command.vcdFile) {
      conflict = outputConflict(optionOutputs(options), {command});
    }
    return true;
  });
  if (!error.empty() || !conflict.empty()) {
    return refuse(error.empty() ? conflict : error, kCommandsHint);
  }

  signals::enter(signals::Phase::kCommands);
  BoardState board;
  EppBus bus(backEnd.port());
  CommandOutput out(STDOUT_FILENO);
  CommandEnvironment environment{
      .bus = bus,
      .board = board,
      .portPlace = portPlace(options),
      .checkSaved = backEnd.sharedBoard
                        ? std::function<void()>([&backEnd] { backEnd.sharedBoard->checkSaved(); })
                        : nullptr,
      .outputs = optionOutputs(options),
      .json = options.json,
      .format = options.format.value_or(""),
      .output = [&out](std::string_view line) { return out.line(line); },
      .outputPart = [&out](std::string_view text) { return out.part(text); },
      .flush = [&out] { return out.flush(); },
      .report =
          [&out](std::string_view message) {
            // What came before the message is shown before it.
            out.flush();
            reportError(message);
          },
      .pauseUntil = signals::pauseUntil,
      .stopSignal = signals::noted,
      .now = [] { return std::chrono::system_clock::now(); },
      .clock = [] { return std::chrono::steady_clock::now(); },
  };
  CommandContext context = commandContext(environment);
  int status = kStatusDone;
  const std::string changed = forEachCommand(options.commandWords, open, [&](Command&& command) {
    status = runCommands(std::span<const Command>(&command, 1), context);
    // A noted signal ends the run with the status runCommands gave (0
    // for a watch it ended): the next command does not run.
    return status == kStatusDone && environment.stopSignal() == 0;
  });
  if (!changed.empty() && status == kStatusDone) {
    // Only a file that was changed between the check and the run.
    reportError("Eine Befehlsdatei hat sich nach der Prüfung geändert: " + changed);
    status = kStatusBadCommand;
  }
  if (CommandStep ended = out.flush(); ended && status == kStatusDone) status = ended.status();
  // The trace's report comes in any case.
  return worseStatus(status, backEnd.reportTraceEnd());
}

}  // namespace ppiterm
