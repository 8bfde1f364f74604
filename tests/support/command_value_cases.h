#pragma once

#include <optional>
#include <string_view>

// What a command takes as a value (write, --mask, wait, --sim-status): the
// byte, or none when the command refuses it with status 2. Beside the byte
// entry's table (byte_entry_cases.h): the entry's lenient forms are refused
// here, since a script sees no result that would show a typo.
namespace ppiterm {

struct CommandValueCase {
  std::string_view word;
  std::optional<int> byte;  // none: refused
};

inline constexpr CommandValueCase kCommandValueCases[] = {
    {"0", 0},
    {"165", 165},
    {"255", 255},
    {"007", 7},  // decimal, not octal
    {"0xA5", 0xA5},
    {"0XfF", 0xFF},
    {"0x00a", 10},
    {"&HA5", 0xA5},
    {"&hff", 0xFF},
    {"&O245", 0245},
    {"&o377", 255},
    {"0b10100101", 0xA5},
    {"0B1", 1},
    {"0b00000000011", 3},
    {"256", std::nullopt},
    {"0x100", std::nullopt},
    {"&H100", std::nullopt},
    {"&O400", std::nullopt},
    {"0b100000000", std::nullopt},
    {"", std::nullopt},
    {"0x", std::nullopt},
    {"&H", std::nullopt},
    {"&O", std::nullopt},
    {"0b", std::nullopt},
    {"0b101x", std::nullopt},
    {"0b102", std::nullopt},
    {"0o17", std::nullopt},  // no such prefix
    {"&O8", std::nullopt},
    {"0x1G", std::nullopt},
    {"&377", std::nullopt},  // the byte entry's octal without the letter
    {"12abc", std::nullopt},
    {"5V", std::nullopt},
    {".", std::nullopt},
    {"-", std::nullopt},
    {"#", std::nullopt},
    {"ä", std::nullopt},
    {"-1", std::nullopt},
    {"+1", std::nullopt},
    {"0x-1", std::nullopt},
    {"0x+1", std::nullopt},
    {" 7", std::nullopt},
    {"7 ", std::nullopt},
    {"2 5 5", std::nullopt},
    {"\"12\"", std::nullopt},
    {"254.6", std::nullopt},
    {"1E2", std::nullopt},
    {"100%", std::nullopt},
    {"1,2", std::nullopt},
    {"99999999999999999999", std::nullopt},
};

}  // namespace ppiterm
