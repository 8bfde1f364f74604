#include "process/back_end.h"

#include <csignal>

#include "bus/direct_port.h"
#include "bus/ppdev_port.h"
#include "bus/simulated_board.h"
#include "process/privilege_drop.h"

namespace ppiterm {
namespace {

std::unique_ptr<PortIo> openDevice(const Options& options) {
  switch (options.backEnd) {
    case BackEnd::kSimulated:
      return std::make_unique<SimulatedBoard>(
          options.simulatedStatus.value_or(SimulatedBoard::kDefaultStatus));
    case BackEnd::kDirect:
      return std::make_unique<DirectPort>(DirectPort::open());
    case BackEnd::kPpdev:
      break;
  }
  return std::make_unique<PpdevPort>(options.device);
}

}  // namespace

OpenBackEnd openBackEnd(const Options& options, PrivilegeSystem& system) {
  OpenBackEnd opened;
  opened.device = openDevice(options);
  // Opening the port is all that may need root; the trace file is opened
  // with the operator's own rights.
  dropPrivileges(system);
  if (options.traceFile) {
    // A file-size limit (ulimit -f) must not kill the program: the write
    // that reaches it fails instead, and the trace counts the loss.
    std::signal(SIGXFSZ, SIG_IGN);
    opened.trace = std::make_unique<TracePort>(*opened.device, *options.traceFile);
  }
  return opened;
}

}  // namespace ppiterm
