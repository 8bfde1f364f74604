#include "process/back_end.h"

#include <csignal>

#include "bus/direct_port.h"
#include "bus/ppdev_port.h"
#include "bus/simulated_board.h"
#include "process/privilege_drop.h"

namespace ppiterm {
namespace {

void openDevice(const Options& options, OpenBackEnd& opened) {
  switch (options.backEnd) {
    case BackEnd::kSimulated: {
      auto board = std::make_unique<SimulatedBoard>(
          options.simulatedStatus.value_or(SimulatedBoard::kDefaultStatus));
      if (options.simulatedFaults) board->cable().setFaults(*options.simulatedFaults);
      opened.noAnswers = board.get();
      opened.simulatedBoard = board.get();
      opened.device = std::move(board);
      return;
    }
    case BackEnd::kDirect:
      // The status register would tell, but reading it is an access of its own.
      opened.device = std::make_unique<DirectPort>(DirectPort::open());
      return;
    case BackEnd::kPpdev:
      break;
  }
  auto port = std::make_unique<PpdevPort>(options.device);
  opened.noAnswers = port.get();
  opened.device = std::move(port);
}

}  // namespace

OpenBackEnd openBackEnd(const Options& options, PrivilegeSystem& system) {
  OpenBackEnd opened;
  openDevice(options, opened);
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
