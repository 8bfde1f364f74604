#include "process/command_context.h"

#include "app/port_operations.h"
#include "bus/bus_error.h"
#include "process/shared_board.h"

namespace ppiterm {

bool CommandContext::take() {
  if (!env.boardFile) return true;
  return takeSharedBoard(*env.boardFile, *env.simulatedBoard, env.pause, env.report);
}

void CommandContext::give() {
  if (env.boardFile) env.boardFile->give(*env.simulatedBoard);
}

CommandStep CommandContext::operation(const std::function<CommandStep()>& whenStopped,
                                      const std::function<CommandStep()>& body) {
  if (!take()) return whenStopped();
  CommandStep status;
  try {
    BusOperation claimed(env.bus);
    status = body();
  } catch (const PortBusyError& error) {
    give();
    env.report(error.what());
    return kStatusNoPort;
  } catch (const PortClaimInterrupted&) {
    give();
    return whenStopped();
  }
  give();
  return status;
}

std::optional<std::uint8_t> CommandContext::read(int pn) {
  std::uint8_t value = 0;
  if (!answered([&] { value = readPortValue(env.bus, pn); })) {
    noAnswer(portText(pn) + ": keine Antwort beim Lesen");
    return std::nullopt;
  }
  return value;
}

int CommandContext::noAnswer(const std::string& what) {
  env.report(what + " " + env.portPlace +
             " (EPP-Zeitüberschreitung). Tipp: Prüfen Sie das Kabel und die Stromversorgung der "
             "Karte, und initialisieren Sie sie dann mit init.");
  return kStatusNoAnswer;
}

CommandStep CommandContext::report(const PortReport& value) {
  if (!env.format.empty()) return output(portReportFormatted(env.format, value));
  return output(env.json ? portReportJson(value) : portReportText(value));
}

CommandStep CommandContext::output(std::string_view line) {
  CommandStep status = env.output(line);
  if (status) outputEnded_ = true;
  return status;
}

CommandStep CommandContext::flush() {
  if (!env.flush) return std::nullopt;
  CommandStep status = env.flush();
  if (status) outputEnded_ = true;
  return status;
}

Stamp CommandContext::stamp() const {
  const TimePoint moment = env.now();
  return {isoTime(moment), epochSeconds(moment)};
}

std::string CommandContext::portText(int pn) {
  return "Port " + std::to_string(pn) + " (" + std::string(portName(pn)) + ")";
}

}  // namespace ppiterm
