#pragma once

#include <memory>

#include "bus/port_io.h"
#include "bus/trace_port.h"
#include "commands/command.h"
#include "commands/output_files.h"
#include "process/privileges.h"
#include "program/options.h"
#include "program/shared_board.h"
#include "simulator/simulated_board.h"

namespace ppiterm {

// The back end the command line chose and the trace around it, if any; both
// live as long as the program.
struct OpenBackEnd {
  std::unique_ptr<PortIo> device;
  std::unique_ptr<TracePort> trace;        // refers to `device`, so it is destroyed first
  SharedBoardPort* sharedBoard = nullptr;  // with --sim-state: `device`, the board of the file

  // What the screens talk to.
  PortIo& port() const { return trace ? *trace : *device; }

  // At the end of the run: what the trace lost, on standard error, and the
  // status for it (process/trace_report.h).
  int reportTraceEnd() const;
};

// The files the options make the run write: the trace, the state file of
// the simulated board and its lock.
std::vector<OutputFile> optionOutputs(const Options& options);

// Opens the bus back end the command line chose, then gives up root
// (dropPrivileges), then opens the state file of --sim-state and the trace
// when they were asked for. Throws BusOpenError, PrivilegeDropError or
// StateFileError with the operator's message. Before any file is opened,
// and with the operator's own rights, the files the options and `commands`
// write are held against each other (commands/output_files.h): OutputConflictError
// when two are one file.
OpenBackEnd openBackEnd(const Options& options, const std::vector<Command>& commands = {},
                        PrivilegeSystem& system = libcPrivilegeSystem());

}  // namespace ppiterm
