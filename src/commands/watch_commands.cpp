#include <algorithm>
#include <limits>

#include "board/board_sequences.h"
#include "commands/command.h"
#include "commands/command_table.h"
#include "commands/output_files.h"
#include "commands/vcd_writer.h"
#include "signals/signal_table.h"
#include "util/number_text.h"

namespace ppiterm {
namespace {

// wait's defaults.
constexpr std::chrono::milliseconds kWaitInterval{10};
constexpr std::chrono::milliseconds kWaitTimeout{10'000};

// An option of milliseconds from `low` to a day.
CommandOption millisecondsOption(std::string_view name, long low,
                                 std::function<void(std::chrono::milliseconds)> take) {
  std::string need = "braucht eine Zahl von " + std::to_string(low) + " bis " +
                     std::to_string(kMaxCommandMilliseconds) + " (Millisekunden)";
  return {name, std::move(need), [low, take](std::string_view value) {
            auto number = parseNumberWord(value, low, kMaxCommandMilliseconds);
            if (number) take(std::chrono::milliseconds(*number));
            return number.has_value();
          }};
}

// SIGINT, SIGTERM or SIGHUP end a watch and the run as done; any other
// ending signal ends it with 128 + its number.
int endOfWatch(const CommandContext& context) {
  const int signo = context.env.stopSignal();
  return signals::isStopSignal(signo) ? kStatusDone : kStatusSignalBase + signo;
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
                             return kGoOn;
                           });
}

using SteadyTime = std::chrono::steady_clock::time_point;

// The reads of a watch and a wait lie on a fixed grid, start + k * interval,
// so that the time a read takes and a late wake-up do not add up: after a
// read the next is at the first grid point after `now` (one being skipped
// when a read took longer than the interval), but not after `deadline`.
SteadyTime nextSample(SteadyTime start, std::chrono::milliseconds interval, SteadyTime now,
                      std::optional<SteadyTime> deadline) {
  const SteadyTime point = start + ((now - start) / interval + 1) * interval;
  return deadline ? std::min(point, *deadline) : point;
}

std::string valueText(std::uint8_t value) {
  return std::to_string(value) + " (" + hexDigits(value, 2) + " HEX)";
}

// The waveform file of the watch, with its header. A session's line names
// its file only now, so it is held against the run's outputs here.
CommandStep openVcd(CommandContext& context, const Command& command,
                    std::unique_ptr<VcdWriter>& vcd) {
  CommandEnvironment& env = context.env;
  if (std::string conflict = sameOutputText({*command.vcdFile, "--vcd"}, env.outputs);
      !conflict.empty()) {
    env.report("watch: " + conflict);
    return kStatusBadCommand;
  }
  std::string error;
  vcd = VcdWriter::create(*command.vcdFile, command.ports, command.vcdVectors, env.now(),
                          env.clock(), command.duration, error);
  if (vcd) return kGoOn;
  if (error.empty()) return endOfWatch(context);
  env.report("watch: " + error);
  return kStatusNoPort;
}

// Reads the ports, prints a line for each at the start and one for each
// change after it, and sleeps between two reads.
CommandStep watchPorts(CommandContext& context, const Command& command,
                       std::unique_ptr<VcdWriter>& vcd) {
  CommandEnvironment& env = context.env;
  std::optional<SteadyTime> deadline;
  if (command.duration) deadline = env.clock() + *command.duration;
  if (command.vcdFile) {
    if (CommandStep status = openVcd(context, command, vcd)) return status;
  }
  const SteadyTime start = env.clock();
  std::vector<std::uint8_t> values;
  if (CommandStep status = readAll(context, command, values)) return status;
  Stamp stamp = context.stamp();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (CommandStep status = context.report(
            {command.name, command.ports[i], values[i], stamp.time, stamp.seconds})) {
      return status;
    }
  }
  if (vcd && !vcd->record(env.clock(), values)) return vcd->failure(env.report);
  if (CommandStep status = context.flush()) return status;
  long changes = 0;
  for (;;) {
    if (deadline && env.clock() >= *deadline) return kGoOn;
    if (!env.pauseUntil(nextSample(start, command.interval, env.clock(), deadline))) {
      return endOfWatch(context);
    }
    std::vector<std::uint8_t> next;
    if (CommandStep status = readAll(context, command, next)) return status;
    stamp = context.stamp();
    if (vcd && next != values && !vcd->record(env.clock(), next)) return vcd->failure(env.report);
    for (std::size_t i = 0; i < next.size(); ++i) {
      if (next[i] == values[i]) continue;
      if (CommandStep status = context.report(
              {command.name, command.ports[i], next[i], stamp.time, stamp.seconds, values[i]})) {
        return status;
      }
      if (command.count && ++changes >= *command.count) return context.flush();
    }
    if (CommandStep status = context.flush()) return status;
    values = std::move(next);
  }
}

}  // namespace

std::string parseWatch(const Arguments& arguments, Command& command) {
  const CommandOption options[] = {
      millisecondsOption("interval", 1, [&](auto value) { command.interval = value; }),
      {"count", "braucht eine Zahl ab 1",
       [&](std::string_view value) {
         command.count = parseNumberWord(value, 1, std::numeric_limits<long>::max());
         return command.count.has_value();
       }},
      millisecondsOption("for", 1, [&](auto value) { command.duration = value; }),
      {"vcd", "braucht einen Dateinamen",
       [&](std::string_view value) {
         if (!value.empty()) command.vcdFile = std::string(value);
         return !value.empty();
       }},
      {"vcd-vectors", "erwartet keinen Wert",
       [&](std::string_view) {
         command.vcdVectors = true;
         return true;
       },
       false},
  };
  Arguments ports;
  std::string error = takeCommandOptions("watch", arguments, options, ports);
  if (error.empty()) error = parsePorts(ports, command);
  if (error.empty() && command.vcdVectors && !command.vcdFile) {
    return "watch: --vcd-vectors gilt nur zusammen mit --vcd";
  }
  if (!error.empty() || !command.vcdFile) return error;
  // In a dump each port's signals have the port's name.
  for (auto port = command.ports.begin(); port != command.ports.end(); ++port) {
    if (std::find(command.ports.begin(), port, *port) != port) {
      return "watch: Port " + std::to_string(*port) +
             " ist zweimal genannt (mit --vcd hat jeder Port eigene Signale)";
    }
  }
  return "";
}

CommandStep runWatch(CommandContext& context, const Command& command) {
  std::unique_ptr<VcdWriter> vcd;
  CommandStep status = watchPorts(context, command, vcd);
  // However the watch ended, the dump shows the last values up to its end.
  if (vcd) vcd->finish(context.env.clock());
  return status;
}

std::string parseWait(const Arguments& arguments, Command& command) {
  command.interval = kWaitInterval;
  command.duration = kWaitTimeout;
  std::optional<std::string_view> mask;
  const CommandOption options[] = {
      maskOption(mask),
      millisecondsOption("timeout", 0, [&](auto value) { command.duration = value; }),
      millisecondsOption("interval", 1, [&](auto value) { command.interval = value; }),
  };
  Arguments rest;
  std::string error = takeCommandOptions("wait", arguments, options, rest);
  if (error.empty()) {
    error = takePortValueAndMask(rest, kStatusLinesPort, mask, " und würde nie erreicht", command);
  }
  if (!error.empty()) return error;
  if (command.ports.front() == kStatusLinesPort && (command.value & ~kStatusLinesMask)) {
    return "wait: Port 7 hat nur die Bits 3 bis 5 (0x" + hexDigits(kStatusLinesMask, 2) +
           "); der Wert " + shown(rest[1]) + " würde nie erreicht";
  }
  return "";
}

CommandStep runWait(CommandContext& context, const Command& command) {
  CommandEnvironment& env = context.env;
  const int pn = command.ports.front();
  const SteadyTime start = env.clock();
  const SteadyTime deadline = start + *command.duration;
  for (;;) {
    std::vector<std::uint8_t> value;
    if (CommandStep status = readAll(context, command, value)) {
      // A signal while waiting for the shared board: not reached.
      return status.status() == kStatusDone ? kStatusSignalBase + env.stopSignal() : status;
    }
    if ((value.front() & command.mask) == command.value) {
      const Stamp stamp = context.stamp();
      if (CommandStep status =
              context.report({command.name, pn, value.front(), stamp.time, stamp.seconds})) {
        return status;
      }
      return context.flush();
    }
    if (env.clock() >= deadline) {
      std::string target = "0x" + hexDigits(command.value, 2);
      if (command.mask != 0xFF) target += " (Maske 0x" + hexDigits(command.mask, 2) + ")";
      env.report("wait: " + CommandContext::portText(pn) + " hat den Wert " + target + " in " +
                 std::to_string(command.duration->count()) +
                 " ms nicht erreicht; zuletzt gelesen: " + valueText(value.front()) + ".");
      return kStatusTimedOut;
    }
    // The lines so far reach their reader before the wait sleeps.
    if (CommandStep status = context.flush()) return status;
    // Not reached when a signal ends the wait.
    if (!env.pauseUntil(nextSample(start, command.interval, env.clock(), deadline))) {
      return kStatusSignalBase + env.stopSignal();
    }
  }
}

}  // namespace ppiterm
