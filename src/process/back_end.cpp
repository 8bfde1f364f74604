#include "process/back_end.h"

#include <csignal>

#include "bus/direct_port.h"
#include "bus/ppdev_port.h"
#include "bus/simulated_port.h"
#include "process/message_charset.h"
#include "process/privilege_drop.h"
#include "process/stop_signals.h"

namespace ppiterm {
namespace {

void openDevice(const Options& options, OpenBackEnd& opened) {
  switch (options.backEnd) {
    case BackEnd::kSimulated: {
      const std::uint8_t status = options.simulatedStatus.value_or(SimulatedBoard::kDefaultStatus);
      if (options.simulatedBoardUnplugged) {
        opened.device = SimulatedPort::unplugged(status);
        return;
      }
      auto port = std::make_unique<SimulatedPort>(status);
      if (options.simulatedFaults) port->board().cable().setFaults(*options.simulatedFaults);
      opened.simulatedBoard = &port->board();
      opened.device = std::move(port);
      return;
    }
    case BackEnd::kDirect:
      opened.device = std::make_unique<DirectPort>(DirectPort::open());
      return;
    case BackEnd::kPpdev:
      break;
  }
  auto port = std::make_unique<PpdevPort>(options.device);
  // A stop signal ends a claim's wait for the port; other signals do not.
  port->setStopCheck([] { return stop_signals::received() != 0; });
  opened.device = std::move(port);
}

}  // namespace

OpenBackEnd openBackEnd(const Options& options, PrivilegeSystem& system) {
  OpenBackEnd opened;
  openDevice(options, opened);
  // Opening the port is all that may need root; the trace file is opened
  // with the operator's own rights.
  dropPrivileges(system);
  // Now that the locale's files and conversion modules are loaded with the
  // operator's rights (a no-op where they were loaded at the start).
  message_charset::detect();
  if (options.traceFile) {
    // A file-size limit (ulimit -f) must not kill the program: the write
    // that reaches it fails instead, and the trace counts the loss.
    std::signal(SIGXFSZ, SIG_IGN);
    opened.trace = std::make_unique<TracePort>(*opened.device, *options.traceFile);
  }
  return opened;
}

}  // namespace ppiterm
