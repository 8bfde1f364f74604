#pragma once

#include <optional>

#include "console/cp437_text.h"

namespace ppiterm {

// The item of an entered line: leading blanks skipped, either the text
// between double quotes (the closing one may be missing) or everything up to
// the end with trailing blanks removed. None when the line must be refused:
// a comma outside quotes, or anything but blanks after the closing quote.
std::optional<Cp437String> entryItem(Cp437View line);

}  // namespace ppiterm
