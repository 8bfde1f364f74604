#pragma once

#include <memory>

#include "bus/port_io.h"
#include "process/options.h"
#include "process/privilege_system.h"

namespace ppiterm {

// Opens the bus back end the command line chose, then gives up root
// (dropPrivileges), then wraps the back end in the trace when one was asked
// for. Throws BusOpenError or PrivilegeDropError with the operator's message.
std::unique_ptr<PortIo> openBackEnd(const Options& options,
                                    PrivilegeSystem& system = libcPrivilegeSystem());

}  // namespace ppiterm
