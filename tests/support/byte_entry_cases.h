#pragma once

#include <optional>
#include <string_view>

// What the byte entry of an output port makes of an entered text: the byte
// it writes, or none when it rings the bell and asks again. The screen's
// entry and the `write` command both follow this table.
namespace ppiterm {

struct ByteEntryCase {
  std::string_view entry;
  std::optional<int> byte;  // none: refused
};

inline constexpr ByteEntryCase kByteEntryCases[] = {
    {"255", 255},
    {"0", 0},
    {"90", 90},
    {"&HFF", 255},
    {"&hff", 255},
    {"&H5A", 90},
    {"&O377", 255},
    {"&377", 255},
    {"2 5 5", 255},  // blanks inside a decimal number are skipped
    {"  7  ", 7},    // and those around the entry removed
    {"\"12\"", 12},  // the entry's quotes
    {"254.6", 255},
    {"254.5", 254},  // halves to the even neighbour
    {"0.5", 0},
    {"1E2", 100},
    {"100%", 100},
    {"255&", 255},
    {"12abc", 12},  // the number ends where its characters end
    {"#", 0},       // no number at all reads as 0
    {"-", 0},
    {".", 0},
    {"256", std::nullopt},
    {"&H100", std::nullopt},
    {"&HFFFF", std::nullopt},  // -1 as a 16-bit hex number
    {"-1", std::nullopt},
    {"255.4", std::nullopt},  // the range applies before rounding
    {"-0.4", std::nullopt},
    {"1.5%", std::nullopt},
    {"%", std::nullopt},
    {"1E999", std::nullopt},
    {"Q1", std::nullopt},
    {"A", std::nullopt},
    {"x7", std::nullopt},
    {"E5", std::nullopt},
    {"1,2", std::nullopt},  // a comma outside quotes
};

}  // namespace ppiterm
