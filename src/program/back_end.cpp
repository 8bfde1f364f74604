#include "program/back_end.h"

#include <csignal>
#include <sstream>

#include "backends/direct_port.h"
#include "backends/ppdev_port.h"
#include "process/messages.h"
#include "process/privileges.h"
#include "process/trace_report.h"
#include "signals/signal_table.h"
#include "simulator/simulated_port.h"

namespace ppiterm {
namespace {

// The simulated port of --simulate: the board with its cable, or nothing.
std::unique_ptr<SimulatedPort> openSimulated(const Options& options) {
  const std::uint8_t status = options.simulatedStatus.value_or(SimulatedBoard::kDefaultStatus);
  if (options.simulatedBoardUnplugged) return SimulatedPort::unplugged(status);
  auto port = std::make_unique<SimulatedPort>(status);
  if (options.simulatedFaults) port->board().setFaults(*options.simulatedFaults);
  return port;
}

std::unique_ptr<PortIo> openDevice(const Options& options) {
  if (options.backEnd == BackEnd::kDirect) return std::make_unique<DirectPort>(DirectPort::open());
  auto port = std::make_unique<PpdevPort>(options.device);
  // A stop signal ends a claim's wait for the port; other signals do not.
  port->setStopCheck([] { return signals::noted() != 0; });
  return port;
}

}  // namespace

int OpenBackEnd::reportTraceEnd() const {
  std::ostringstream loss;
  const int status = reportTrace(trace.get(), loss);
  reportLines(loss.str());
  return status;
}

std::vector<OutputFile> optionOutputs(const Options& options) {
  std::vector<OutputFile> files;
  if (options.traceFile) files.push_back({*options.traceFile, "--trace"});
  if (options.simulatedStateFile) {
    files.push_back({*options.simulatedStateFile, "--sim-state"});
    files.push_back({*options.simulatedStateFile + ".lock", "--sim-state (als ihre Sperre)"});
  }
  return files;
}

OpenBackEnd openBackEnd(const Options& options, const std::vector<Command>& commands,
                        PrivilegeSystem& system) {
  OpenBackEnd opened;
  std::unique_ptr<SimulatedPort> simulated;
  if (options.backEnd == BackEnd::kSimulated) {
    simulated = openSimulated(options);
  } else {
    opened.device = openDevice(options);
  }
  // Opening the port is all that may need root; the trace file is opened
  // with the operator's own rights.
  dropPrivileges(system);
  // Now that the locale's files and conversion modules are loaded with the
  // operator's rights (a no-op where they were loaded at the start).
  message_charset::detect();
  // Looked at as the operator, who may not see what root sees.
  if (std::string conflict = outputConflict(optionOutputs(options), commands); !conflict.empty()) {
    throw OutputConflictError(conflict);
  }
  if (simulated && options.simulatedStateFile) {
    // With the operator's own rights, as every file.
    auto board = std::make_unique<SharedBoardPort>(
        std::move(simulated),
        std::make_unique<SimulatedBoardFile>(*options.simulatedStateFile, options.simulatedStatus,
                                             options.simulatedFaults));
    // A stop signal ends the wait for the board; other signals do not.
    board->setStopCheck([] { return signals::noted() != 0; });
    opened.sharedBoard = board.get();
    opened.device = std::move(board);
  } else if (simulated) {
    opened.device = std::move(simulated);
  }
  if (options.traceFile) {
    // A file-size limit (ulimit -f) must not kill the program: the write
    // that reaches it fails instead, and the trace counts the loss.
    std::signal(SIGXFSZ, SIG_IGN);
    opened.trace = std::make_unique<TracePort>(*opened.device, *options.traceFile);
  }
  return opened;
}

}  // namespace ppiterm
