#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bus/port_io.h"
#include "process/exit_status.h"
#include "process/privileges.h"
#include "simulator/simulated_board_file.h"
#include "terminal/terminfo_terminal.h"

// The operator's messages on standard error: the "ppiterm: " prefix, the
// control characters of outside words escaped, laid out for a terminal's
// width, and in the locale's character set.
namespace ppiterm {

inline constexpr std::string_view kMessagePrefix = "ppiterm: ";

// "ppiterm: MESSAGE" as one line on standard error: escaped (escapedMessage),
// on a terminal broken at blanks to its width, in the locale's character set.
// Written directly, not through a stream, so that a failed or interrupted
// write does not silence the later ones, and an ending signal ends a write
// that blocks.
void reportError(std::string_view message);
// Whole lines, each with its prefix already, the same way.
void reportLines(std::string_view lines);

// A message and the hint line after a command line that was not understood.
inline constexpr std::string_view kOptionsHint = "(ppiterm --help zeigt die Optionen)";
inline constexpr std::string_view kCommandsHint = "(ppiterm --help zeigt die Befehle)";
void reportUsageError(std::string_view message, std::string_view hint);

// Runs `action`; the failures that end a run with status 1 (port, root, state
// file, terminal) are reported, and then nothing comes back.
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

// Text from outside (a word, a path) as a message shows it: no byte of it
// reaches the terminal as a control character. Control characters (C0, DEL
// and C1, which 8-bit terminals take as escape sequences) and bytes that are
// not valid UTF-8 are written as \xHH, one per byte: ESC as "\x1b", a lone
// Latin-1 "ä" as "\xe4".
std::string escapedText(std::string_view text);
// The same for a whole message of one or more lines: its line breaks stay.
std::string escapedMessage(std::string_view text);

}  // namespace ppiterm

// The character set of the operator's messages. The program builds its
// texts in UTF-8; where the locale names another character set (a Latin-1
// locale such as de_DE.ISO-8859-1 or de_DE@euro), a message goes out in that
// set, with characters it lacks transliterated. The C and POSIX locales
// (plain ASCII) keep UTF-8, as the screens do: the umlauts of a message
// would otherwise all be lost.
namespace ppiterm::message_charset {

// Takes the character set from the environment (LC_ALL, LC_CTYPE, LANG),
// once, leaving the program's locale as it was. It loads the locale's files
// and a conversion module named by the environment, so under sudo or pkexec
// it waits until root is given up: the messages before that stay in UTF-8.
void detect();
// At the start: detect() unless the program runs as root for another user.
void detectUnlessPrivileged();

// `utf8` in the messages' character set.
std::string converted(std::string_view utf8);

}  // namespace ppiterm::message_charset
