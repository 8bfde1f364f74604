#pragma once

#include <string>
#include <string_view>

// Text from outside (a word of the command line or of a command file, a
// path) as a message shows it to the operator: no byte of it reaches the
// terminal as a control character. Control characters (C0, DEL and the C1
// range U+0080 to U+009F, which 8-bit terminals take as escape sequences)
// and bytes that are not valid UTF-8 are written as \xHH, one per byte:
// ESC as "\x1b", a lone Latin-1 "ä" as "\xe4". Everything else, printable
// UTF-8 included, stays as it is.
namespace ppiterm {

// Every control character escaped, line breaks too.
std::string escapedText(std::string_view text);

// The same for a whole message of one or more lines: its line breaks stay.
std::string escapedMessage(std::string_view text);

}  // namespace ppiterm
