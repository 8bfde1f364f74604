#pragma once

#include <memory>

#include "bus/port_io.h"
#include "process/options.h"

namespace ppiterm {

// Opens the bus back end the command line chose, wrapped in the trace when
// one was asked for. Throws BusOpenError with the operator's message.
std::unique_ptr<PortIo> openBackEnd(const Options& options);

}  // namespace ppiterm
