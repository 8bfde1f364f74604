#pragma once

#include <iosfwd>
#include <string>

#include "bus/trace_port.h"
#include "process/exit_status.h"

namespace ppiterm {

// The operator's line about a trace that lost lines, e.g. "Das Protokoll in
// /dev/full ist unvollständig: alle 6 Zeilen fehlen (Kein Platz mehr auf dem
// Gerät)."; empty when the trace is complete.
std::string traceLossText(const std::string& path, const TraceLoss& loss);

// At the end of the run, after the terminal is restored: says on `errors`
// what the trace lacks and returns the exit status, 0 for a complete trace
// or none at all, kStatusTraceIncomplete otherwise.
int reportTrace(const TracePort* trace, std::ostream& errors);

}  // namespace ppiterm
