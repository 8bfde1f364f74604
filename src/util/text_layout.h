#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text laid out for the width of a terminal: lines broken at blanks, never
// inside a word. Widths count characters of UTF-8 (every character of the
// program's texts takes one column).
namespace ppiterm::text_layout {

// The columns of the terminal on `fd`; 0 when `fd` is no terminal, 80 when
// the terminal does not say. Async-signal-safe: ioctl() alone.
std::size_t terminalWidth(int fd) noexcept;

// A message of one or more lines as it goes to a terminal `width` columns
// wide: each hint ("Tipp: ...") begins a line of its own, and every line
// longer than the width is broken at blanks, its further lines indented by
// the width of `prefix` where the line begins with it. A word longer than
// a line stands alone on its own.
std::string laidOutMessage(std::string_view text, std::size_t width, std::string_view prefix);

// The same for a signal handler, which may not allocate: `text` broken at
// blanks to `width` into `out` (at most `capacity` bytes, the rest cut), its
// further lines after `indent` blanks; runs of blanks become one. Returns the
// bytes written.
std::size_t laidOutInto(std::string_view text, std::size_t width, std::size_t indent, char* out,
                        std::size_t capacity) noexcept;

// A text of two columns (--help: "  --json   description", the description
// going on in lines indented as far), unchanged where it fits the width.
// Where it does not, each entry's term stands on a line of its own and its
// description below it, indented and broken at blanks; the lines of a
// paragraph are joined and broken at blanks anew.
std::string laidOutColumns(std::string_view text, std::size_t width);

}  // namespace ppiterm::text_layout
