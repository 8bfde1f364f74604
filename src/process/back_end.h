#pragma once

#include <memory>

#include "bus/port_io.h"
#include "bus/simulated_board.h"
#include "bus/trace_port.h"
#include "process/options.h"
#include "process/privilege_system.h"

namespace ppiterm {

// The back end the command line chose and the trace around it, if any; both
// live as long as the program.
struct OpenBackEnd {
  std::unique_ptr<PortIo> device;
  std::unique_ptr<TracePort> trace;          // refers to `device`, so it is destroyed first
  SimulatedBoard* simulatedBoard = nullptr;  // with --simulate: the board behind `device`

  // What the screens talk to.
  PortIo& port() const { return trace ? *trace : *device; }
};

// Opens the bus back end the command line chose, then gives up root
// (dropPrivileges), then opens the trace when one was asked for. Throws
// BusOpenError or PrivilegeDropError with the operator's message.
OpenBackEnd openBackEnd(const Options& options, PrivilegeSystem& system = libcPrivilegeSystem());

}  // namespace ppiterm
