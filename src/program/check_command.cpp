#include <unistd.h>

#include <optional>

#include "backends/ppdev_port.h"
#include "board/board_sequences.h"
#include "board/self_test.h"
#include "bus/epp_bus.h"
#include "bus/port_io.h"
#include "process/exit_status.h"
#include "process/messages.h"
#include "process/privileges.h"
#include "program/back_end.h"
#include "program/command_output.h"
#include "program/program.h"
#include "program/setup_check.h"
#include "signals/signal_table.h"
#include "simulator/simulated_board_file.h"
#include "util/number_text.h"

namespace ppiterm {
namespace {

// The steps before the board on --simulate: the port, and the state file
// taken and given back once.
std::vector<SetupStep> simulatedSteps(const Options& options, OpenBackEnd* backEnd,
                                      const std::optional<std::string>& openFailure) {
  std::vector<SetupStep> steps;
  steps.push_back(
      passedStep("simulated", "Simulierter Port",
                 options.simulatedBoardUnplugged
                     ? "ohne Karte (--sim-board none); Treiber und Rechte braucht er nicht"
                     : "die simulierte Karte mit Rückführkabel; Treiber und Rechte braucht "
                       "sie nicht"));
  if (!options.simulatedStateFile) return steps;
  if (openFailure) {
    steps.push_back(failedStep("state", "Zustandsdatei", *openFailure));
    return steps;
  }
  try {
    backEnd->sharedBoard->takeOnce();
    steps.push_back(
        passedStep("state", "Zustandsdatei", *options.simulatedStateFile + " lesbar und frei"));
  } catch (const StateFileError& error) {
    steps.push_back(failedStep("state", "Zustandsdatei", error.what()));
  } catch (const PortBusyError& error) {
    steps.push_back(failedStep("state", "Zustandsdatei", error.what()));
  }
  return steps;
}

std::vector<SetupStep> setupSteps(const Options& options, OpenBackEnd* backEnd,
                                  const std::optional<std::string>& openFailure, bool throughSudo) {
  switch (options.backEnd) {
    case BackEnd::kSimulated:
      return simulatedSteps(options, backEnd, openFailure);
    case BackEnd::kDirect:
      if (openFailure) return {failedStep("direct", "Direkter Portzugriff", *openFailure)};
      return {
          passedStep("direct", "Direkter Portzugriff", "die Register 0x378 bis 0x37C sind offen")};
    case BackEnd::kPpdev:
      break;
  }
  PpdevFacts facts = gatherPpdevFacts(libcSetupSystem(), options.device);
  facts.throughSudo = throughSudo;
  facts.openFailure = openFailure;
  if (backEnd) {
    if (auto* port = dynamic_cast<PpdevPort*>(backEnd->device.get())) facts.modes = port->modes();
  }
  return ppdevSetupSteps(facts);
}

// The board: one read of the status lines, one EPP read of port 1.
struct BoardCheck {
  SetupStep step;
  int status = kStatusDone;
};

BoardCheck checkBoard(EppBus& bus) {
  try {
    BusOperation operation(bus);
    const int status = bus.readStatus();
    const bool statusAnswered = operation.allAnswered();
    const std::uint8_t value = readPortValue(bus, 1);
    const std::string lines = "Statusregister 0x" + hexDigits(static_cast<std::uint8_t>(status), 2);
    if (!statusAnswered) {
      return {{"board", "Karte", false, "das Statusregister lässt sich nicht lesen",
               "Prüfen Sie mit dmesg, was der Treiber des Ports meldet."},
              kStatusNoPort};
    }
    if (!operation.allAnswered()) {
      return {{"board", "Karte", false,
               "antwortet nicht: keine Antwort beim Lesen von Port 1 (EPP-Zeitüberschreitung); " +
                   lines,
               "Prüfen Sie das Kabel und die Stromversorgung der Karte."},
              kStatusNoAnswer};
    }
    return {passedStep("board", "Karte",
                       "antwortet (" + lines + "; Port 1 gelesen: " + std::to_string(value) + ")")};
  } catch (const PortBusyError& error) {
    return {failedStep("board", "Karte", error.what()), kStatusNoPort};
  }
}

BoardCheck checkSelfTest(EppBus& bus) {
  try {
    BoardState board;
    const SelfTestResult result = runSelfTest(bus, board);
    if (!result.complete()) {
      return {{"selftest", "Selbsttest", false, "abgebrochen: " + silentChipText(result),
               "Prüfen Sie das Kabel und die Stromversorgung der Karte."},
              kStatusNoAnswer};
    }
    if (result.faultCount() > 0) {
      return {{"selftest", "Selbsttest", false, selfTestSummary(result),
               "ppiterm selftest nennt jede fehlerhafte Leitung mit ihrem Bit."},
              kStatusFaultFound};
    }
    return {passedStep("selftest", "Selbsttest", selfTestSummary(result))};
  } catch (const PortBusyError& error) {
    return {failedStep("selftest", "Selbsttest", error.what()), kStatusNoPort};
  }
}

}  // namespace

int runCheck(const Options& options, const Command& command) {
  if (options.format) {
    reportUsageError("check: --format gilt nicht für check (--json gibt je Schritt ein Objekt)",
                     kCommandsHint);
    return kStatusBadCommand;
  }
  const bool throughSudo = runsAsRootForAnotherUser();
  signals::enter(signals::Phase::kCommands);
  // Opened as the commands open it; a port that cannot be had is a finding.
  std::optional<OpenBackEnd> backEnd;
  std::optional<std::string> openFailure;
  try {
    backEnd = openBackEnd(options);
  } catch (const BusOpenError& error) {
    openFailure = error.what();
  } catch (const StateFileError& error) {
    openFailure = error.what();
  } catch (const PrivilegeDropError& error) {
    reportError(error.what());
    return kStatusNoPort;
  } catch (const OutputConflictError& conflict) {
    reportUsageError(conflict.what(), kOptionsHint);
    return kStatusBadCommand;
  }
  // Nothing of the rest runs as root: where the opening failed before root
  // was given up, it is given up now.
  if (!backEnd && !reportingFailures([] {
        dropPrivileges();
        message_charset::detect();
        return true;
      })) {
    return kStatusNoPort;
  }

  CommandOutput out(STDOUT_FILENO);
  auto show = [&](const SetupStep& step) {
    return out.line(options.json ? setupStepJson(step) : setupStepText(step));
  };
  int status = kStatusDone;
  for (const SetupStep& step :
       setupSteps(options, backEnd ? &*backEnd : nullptr, openFailure, throughSudo)) {
    if (CommandStep ended = show(step)) return ended.status();
    if (!step.ok) status = kStatusNoPort;
  }
  if (status == kStatusDone && backEnd) {
    EppBus bus(backEnd->port());
    BoardCheck board = checkBoard(bus);
    if (CommandStep ended = show(board.step)) return ended.status();
    status = board.status;
    if (status == kStatusDone && command.withSelfTest) {
      BoardCheck selfTest = checkSelfTest(bus);
      if (CommandStep ended = show(selfTest.step)) return ended.status();
      status = selfTest.status;
    }
  }
  if (CommandStep ended = out.flush(); ended && status == kStatusDone) status = ended.status();
  if (int signo = signals::noted()) return kStatusSignalBase + signo;
  const int traceStatus = backEnd ? backEnd->reportTraceEnd() : kStatusDone;
  return status != kStatusDone ? status : traceStatus;
}

}  // namespace ppiterm
