/*
 * Wraps work on the board in a claim of the port and hands the results to the reader. operation()
 * holds the claim while a body runs, and read() belongs inside such a body. Lines and flushes go
 * out through the environment's functions; once one of them ends the run, outputEnded_ stays set.
 */
#include "commands/command_context.h"

#include "board/board_sequences.h"
#include "bus/port_io.h"

namespace ppiterm {

CommandStep CommandContext::operation(const std::function<CommandStep()>& whenStopped,
                                      const std::function<CommandStep()>& body) {
  // The inner block gives up the claim before checkSaved runs. An exception from the claim or the
  // body skips checkSaved, and both handlers run without the claim. A StateFileError is not caught
  // here and reaches the caller.
  CommandStep status;
  try {
    {
      BusOperation claimed(env.bus);
      status = body();
    }
    // The board is back in its file, or the save's failure is told now.
    if (env.checkSaved) env.checkSaved();
  } catch (const PortBusyError& error) {
    env.report(error.what());
    return kStatusNoPort;
  } catch (const PortClaimInterrupted&) {
    return whenStopped();
  }
  return status;
}

std::optional<std::uint8_t> CommandContext::read(int pn) {
  std::uint8_t value = 0;
  if (!answered([&] { value = readPortValue(env.bus, pn); })) {
    // The status from noAnswer is dropped, so a caller that ends on the empty result must give
    // kStatusNoAnswer itself.
    noAnswer(portText(pn) + ": keine Antwort beim Lesen");
    return std::nullopt;
  }
  return value;
}

int CommandContext::noAnswer(const std::string& what) {
  env.report(what + " " + env.portPlace +
             " (EPP-Zeitüberschreitung). So antwortet der Port, wenn keine Karte angeschlossen "
             "ist, das Kabel nicht steckt oder die Karte keinen Strom hat. Tipp: Prüfen Sie das "
             "Kabel und die Stromversorgung der Karte, und initialisieren Sie sie dann mit init.");
  return kStatusNoAnswer;
}

CommandStep CommandContext::report(const PortReport& value) {
  // A format wins over JSON when both are set.
  if (!env.format.empty()) return output(portReportFormatted(env.format, value));
  return output(env.json ? portReportJson(value) : portReportText(value));
}

CommandStep CommandContext::output(std::string_view line) {
  CommandStep status = env.output(line);
  // True for a step that carries a status, even status 0.
  if (status) outputEnded_ = true;
  return status;
}

CommandStep CommandContext::flush() {
  if (!env.flush) return kGoOn;
  CommandStep status = env.flush();
  if (status) outputEnded_ = true;
  return status;
}

Stamp CommandContext::stamp() const {
  // Read once, so both texts show the same moment.
  const TimePoint moment = env.now();
  return {isoTime(moment), epochSeconds(moment)};
}

std::string CommandContext::portText(int pn) {
  return "Port " + std::to_string(pn) + " (" + std::string(portName(pn)) + ")";
}

}  // namespace ppiterm
