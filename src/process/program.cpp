#include "process/program.h"

#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "app/screens.h"
#include "bus/bus_error.h"
#include "bus/epp_bus.h"
#include "bus/ppdev_port.h"
#include "console/console.h"
#include "console/line_entry.h"
#include "console/ncurses_terminal.h"
#include "console/terminal_restore.h"
#include "process/back_end.h"
#include "process/privilege_drop.h"
#include "process/termination.h"
#include "process/trace_report.h"

namespace ppiterm {
namespace {

// The arithmetic of the whole program is IEEE 754 binary64; a host without it
// cannot build the program, so there is nothing to check at run time.
static_assert(std::numeric_limits<double>::is_iec559 && std::numeric_limits<double>::digits == 53,
              "ppiterm needs IEEE 754 64-bit doubles");

// The console's data, allocated before the terminal is touched so that a
// machine without the memory is told so on a terminal left as it was.
struct ConsoleStorage {
  static ConsoleStorage* allocate() { return new (std::nothrow) ConsoleStorage; }
  alignas(Console) std::byte bytes[sizeof(Console)];
};

}  // namespace

int runProgram(int argc, char** argv) {
  terminal_restore::installHandlers();
  terminal_restore::setExitAction(&PpdevPort::releaseForExit);
  std::vector<std::string_view> arguments(argv + 1, argv + argc);
  OptionsResult parsed = parseOptions(arguments);
  if (!parsed.error.empty()) {
    std::cerr << "ppiterm: " << parsed.error << "\n\n" << usageText();
    return 2;
  }
  const Options& options = parsed.options;
  if (options.help) {
    std::cout << usageText();
    return 0;
  }
  if (options.version) {
    std::cout << "ppiterm " << PPITERM_VERSION << "\n";
    return 0;
  }

  // No operating-system version check: every Linux this builds on will do.
  std::unique_ptr<ConsoleStorage> storage(ConsoleStorage::allocate());
  if (!storage) {
    std::cout << "\nSpeicherkapazit\u00e4t reicht nicht aus\n";
    return 0;
  }

  OpenBackEnd backEnd;
  try {
    // Root is given up right after the port is opened, so this comes before
    // the terminal and any file.
    backEnd = openBackEnd(options);
  } catch (const BusOpenError& error) {
    std::cerr << "ppiterm: " << error.what() << "\n";
    return 1;
  } catch (const PrivilegeDropError& error) {
    std::cerr << "ppiterm: " << error.what() << "\n";
    return 1;
  }

  std::unique_ptr<NcursesTerminal> terminal;
  try {
    terminal = NcursesTerminal::open();
  } catch (const TerminalUnavailable& error) {
    std::cerr << "ppiterm: " << error.what() << "\n";
    return 1;
  }

  Console* console = new (storage->bytes) Console(*terminal);
  BoardState board;
  EppBus bus(backEnd.port(), board.lptBase);
  AppContext app{board, *console, bus};
  try {
    runApplication(app);
  } catch (const FatalError& error) {
    writeFatalReport(*console, error);
    pauseForKey(*console);
  } catch (const BreakRequest&) {
    pauseForKey(*console);
  } catch (const InputEnded&) {
    // The keys were piped in and have run out: end as on "Q".
  }
  endProgram(*console);
  console->~Console();
  terminal->close();
  return reportTrace(backEnd.trace.get(), std::cerr);
}

}  // namespace ppiterm
