#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "bus/trace_port.h"
#include "process/exit_status.h"

namespace ppiterm {

// The operator's line about a trace that lost lines, e.g. "Das Protokoll in
// /dev/full ist unvollständig: alle 6 Zeilen fehlen (Kein Platz mehr auf dem
// Gerät)."; empty when the trace is complete.
std::string traceLossText(const std::string& path, const TraceLoss& loss);

// At the end of the run, after the terminal is restored: says on `errors`
// what the trace lacks; kStatusTraceIncomplete then, else 0.
int reportTrace(const TracePort* trace, std::ostream& errors);

// The same report for an end by a signal, whose handler may not allocate:
// everything but the numbers is made ready (escaped, in the messages'
// character set) when the report is made, and writeNow() only puts the
// pieces together in a buffer of its own and writes them.
class TraceEndReport {
 public:
  explicit TraceEndReport(const TracePort& trace);
  ~TraceEndReport();
  TraceEndReport(const TraceEndReport&) = delete;
  TraceEndReport& operator=(const TraceEndReport&) = delete;

  // "ppiterm: Das Protokoll in ... ist unvollständig: ..." on standard
  // error when the trace has lost lines, else nothing. Async-signal-safe.
  void writeNow() const noexcept;

  // The report that an ending signal writes, until uninstall() or its end.
  void install() const;
  static void uninstall();

 private:
  const TracePort& trace_;
  std::string start_;
  std::vector<std::string> words_;
  std::vector<std::string> reasons_;
};

}  // namespace ppiterm
