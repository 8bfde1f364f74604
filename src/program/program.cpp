#include "program/program.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/ppdev_port.h"
#include "bus/epp_bus.h"
#include "commands/output_files.h"
#include "console/console.h"
#include "console/line_entry.h"
#include "process/messages.h"
#include "process/privileges.h"
#include "process/standard_descriptors.h"
#include "process/termination.h"
#include "process/trace_report.h"
#include "program/back_end.h"
#include "program/shared_board.h"
#include "screens/screens.h"
#include "signals/signal_table.h"
#include "terminal/terminfo_terminal.h"
#include "util/text_layout.h"

namespace ppiterm {
namespace {

// The arithmetic of the whole program is IEEE 754 binary64; a host without it
// cannot build the program, so there is nothing to check at run time.
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "ppiterm needs IEEE 754 64-bit doubles");

// What the command line alone answers: a usage error (status 2), --help or
// --version (status 0); none when the program is to run.
std::optional<int> answerCommandLine(const OptionsResult& parsed) {
  if (!parsed.error.empty()) {
    reportUsageError(parsed.error, kOptionsHint);
    return kStatusBadCommand;
  }
  if (parsed.options.help) {
    std::string usage = usageText();
    if (const std::size_t width = text_layout::terminalWidth(STDOUT_FILENO); width > 0) {
      usage = text_layout::laidOutColumns(usage, width);
    }
    std::cout << message_charset::converted(usage);
    return 0;
  }
  if (parsed.options.version) {
    std::cout << message_charset::converted(
        "ppiterm " PPITERM_VERSION
        "\nCopyright © 2026 the ppiterm developers\n"
        "Lizenz: MIT (siehe LIZENZ in ppiterm(1)); ohne jede Gewährleistung.\n");
    return 0;
  }
  return std::nullopt;
}

// The trace of the screens goes elsewhere than their terminal: its lines
// would be written into the screens (--trace /dev/stderr, /dev/tty).
// Throws BusOpenError, as for the other trace files refused.
void checkTraceBesideTheScreens(const Options& options) {
  struct stat trace {};
  struct stat screens {};
  if (!options.traceFile || ::stat(options.traceFile->c_str(), &trace) != 0 ||
      !S_ISCHR(trace.st_mode) || ::fstat(STDOUT_FILENO, &screens) != 0) {
    return;
  }
  const bool controllingTerminal = trace.st_rdev == makedev(5, 0);  // /dev/tty
  if (trace.st_rdev != screens.st_rdev && !controllingTerminal) return;
  throw BusOpenError("Die Protokolldatei " + *options.traceFile +
                     " ist das Terminal der Bildschirme; ihre Zeilen stünden mitten in den "
                     "Bildschirmen. Tipp: Wählen Sie mit --trace eine Datei, eine FIFO oder ein "
                     "anderes Terminal.");
}

// The screens on the console until the program ends, a fatal error or a
// break reported, then the orderly end on the console. Returns the message
// of a claim of the port that waited too long (another program holds it) or
// of a state file of --sim-state that could not be read or written, which
// ends the screens at once; empty otherwise.
std::string runOnConsole(Console& console, PortIo& port) {
  std::string busy;
  BoardState board;
  EppBus bus(port);
  AppContext app{board, console, bus};
  try {
    runApplication(app);
  } catch (const FatalError& error) {
    writeFatalReport(console, error);
    pauseForKey(console);
  } catch (const BreakRequest&) {
    pauseForKey(console);
  } catch (const InputEnded&) {
    // The keys were piped in and have run out: end as on "Q".
  } catch (const PortBusyError& error) {
    busy = error.what();
  } catch (const StateFileError& error) {
    busy = error.what();
  }
  endProgram(console);
  return busy;
}

// Whether the board of --sim-state can be taken and given back, after the
// reason went to standard error where it cannot.
bool checkSharedBoard(SharedBoardPort& board) {
  try {
    return reportingFailures([&board] {
             board.takeOnce();
             return true;
           })
        .has_value();
  } catch (const PortBusyError& error) {
    reportError(error.what());
    return false;
  }
}

}  // namespace

int runProgram(int argc, char** argv) {
  if (!standard_descriptors::openMissing()) return 1;
  message_charset::detectUnlessPrivileged();
  signals::enter(signals::Phase::kStart);
  signals::onLeaving(signals::Leaving::kPort, &PpdevPort::releaseForExit);
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const OptionsResult parsed = parseOptions(arguments);
  if (std::optional<int> status = answerCommandLine(parsed)) return *status;
  if (!parsed.options.commandWords.empty()) return runCommandLine(parsed.options);

  // No operating-system version check: every Linux this builds on will do.
  // The console's memory is taken before the terminal is touched, so that a
  // machine without it is told so on a terminal left as it was.
  std::unique_ptr<std::optional<Console>> console(new (std::nothrow) std::optional<Console>);
  if (!console) {
    std::cout << "\nSpeicherkapazit\u00e4t reicht nicht aus\n";
    return kStatusNoPort;
  }

  // Where the screens cannot run, the port is not opened at all. The
  // terminal's description is looked up here only where it is not loaded as
  // root for another user; then opening the terminal refuses it, after root
  // is given up.
  if (!reportingFailures([&parsed] {
        TerminfoTerminal::checkOutput();
        checkTraceBesideTheScreens(parsed.options);
        if (!runsAsRootForAnotherUser()) TerminfoTerminal::checkDescription();
        return true;
      })) {
    return kStatusNoPort;
  }
  // Root is given up right after the port is opened, so this comes before
  // the terminal and any file.
  std::optional<OpenBackEnd> backEnd;
  try {
    backEnd = reportingFailures([&] { return openBackEnd(parsed.options); });
  } catch (const OutputConflictError& conflict) {
    reportUsageError(conflict.what(), kOptionsHint);
    return kStatusBadCommand;
  }
  if (!backEnd) return kStatusNoPort;
  // An end by a signal reports what the trace lost, as the normal end does.
  std::optional<TraceEndReport> endReport;
  if (backEnd->trace) {
    endReport.emplace(*backEnd->trace);
    endReport->install();
  }
  // The board of --sim-state is taken for each key's action; a file that is
  // refused, or a board another program holds too long, is told now, before
  // the screens start.
  if (backEnd->sharedBoard && !checkSharedBoard(*backEnd->sharedBoard)) return kStatusNoPort;
  signals::enter(signals::Phase::kScreens);
  std::unique_ptr<TerminfoTerminal> terminal =
      reportingFailures([] { return TerminfoTerminal::open(); }).value_or(nullptr);
  if (!terminal) return kStatusNoPort;

  const std::string busy = runOnConsole(console->emplace(*terminal), backEnd->port());
  // Closed first: until then the terminal may draw the console's screen
  // again (a resize while it waits for the terminal's last answers).
  terminal->close();
  console->reset();
  // From here on the normal end reports the trace.
  TraceEndReport::uninstall();
  if (!busy.empty()) {
    reportError(busy);
    return worseStatus(kStatusNoPort, backEnd->reportTraceEnd());
  }
  const bool boardKept = !backEnd->sharedBoard || reportingFailures([&] {
                                                    backEnd->sharedBoard->checkSaved();
                                                    return true;
                                                  }).has_value();
  return worseStatus(boardKept ? kStatusDone : kStatusNoPort, backEnd->reportTraceEnd());
}

}  // namespace ppiterm
