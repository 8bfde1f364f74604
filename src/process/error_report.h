#pragma once

#include <optional>
#include <string_view>

#include "bus/bus_error.h"
#include "process/exit_status.h"
#include "process/privilege_drop.h"
#include "simulator/simulated_board_file.h"
#include "terminal/terminal_session.h"

namespace ppiterm {

// Every message of the program to standard error begins so.
inline constexpr std::string_view kMessagePrefix = "ppiterm: ";

// "ppiterm: MESSAGE" as one line on standard error, at once. Every message
// goes out with its control characters escaped (process/escaped_text.h),
// in the locale's character set (process/message_charset.h).
void reportError(std::string_view message);

// Whole lines, each with its prefix already, the same way.
void reportLines(std::string_view lines);

// The hints after a command line that was not understood.
inline constexpr std::string_view kOptionsHint = "(ppiterm --help zeigt die Optionen)";
inline constexpr std::string_view kCommandsHint = "(ppiterm --help zeigt die Befehle)";
// A message and the hint line, for status 2.
void reportUsageError(std::string_view message, std::string_view hint);

// Runs `action`. The failures that end a run with status 1 (a port that
// cannot be opened, root that cannot be given up, a state file or a
// terminal that cannot be used) are reported; then none comes back.
template <typename Action>
auto reportingFailures(Action&& action) -> std::optional<decltype(action())> {
  try {
    return action();
  } catch (const BusOpenError& error) {
    reportError(error.what());
  } catch (const PrivilegeDropError& error) {
    reportError(error.what());
  } catch (const StateFileError& error) {
    reportError(error.what());
  } catch (const TerminalUnavailable& error) {
    reportError(error.what());
  }
  return std::nullopt;
}

}  // namespace ppiterm
