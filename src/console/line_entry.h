#pragma once

#include <exception>
#include <optional>

#include "console/cp437_text.h"

// Prompted line entry on the console: the prompt, then the LineEditor
// (console/line_editor.h) shown key by key, and the item taken out of the
// entered line.
namespace ppiterm {

class Console;

// Thrown by readLine after a break (Ctrl+C) has been answered with
// "*Unterbrochen*"; the program's main catches it, pauses and ends.
class BreakRequest : public std::exception {
 public:
  const char* what() const noexcept override { return "break during line entry"; }
};

// Writes `prompt` at the cursor and lets the operator edit a line after it
// until Enter; returns the line's item. A refused line is answered with
// "Korrigieren Sie die Eingabe" and the entry starts again below it.
Cp437String readLine(Console& console, Cp437View prompt);

// The item of an entered line: leading blanks skipped, either the text
// between double quotes (the closing one may be missing) or everything up to
// the end with trailing blanks removed. None when the line must be refused:
// a comma outside quotes, or anything but blanks after the closing quote.
std::optional<Cp437String> entryItem(Cp437View line);

}  // namespace ppiterm
