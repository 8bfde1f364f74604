#pragma once

#include "console/cp437_text.h"
#include "console/fatal_error.h"

namespace ppiterm {

class Console;

// The orderly end on the console: a shown function-key line is blanked and the
// cursor is shown again in its start-up shape at its position; the screen's
// contents stay. The caller then restores the terminal and exits with 0.
void endProgram(Console& console);

// The fatal report: from the terminal's output position, a line break, the
// message with module and code location, a line break.
void writeFatalReport(Console& console, const FatalError& error);

// The text of the report line, e.g. "Überlauf in Modul NUMBER_P an Adresse 1A2B:0042".
Cp437String fatalReportLine(const FatalError& error);

// After a fatal report or a break: "Beliebige Taste zum Fortsetzen drücken",
// then one key. Left out when standard input or output is not the terminal.
void pauseForKey(Console& console);

}  // namespace ppiterm
