#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ppiterm {

// A value a script gives a command, taken exactly or refused: a whole
// number from 0 to 255 written in decimal ("165"), hex after "0x" or "0X"
// ("0xA5") or "&H" ("&HA5"), octal after "&O" ("&O245") or binary after
// "0b" ("0b10100101"); the letter of a prefix in either case. Nothing else:
// no blank, sign, point, unit or trailing character. (The byte entry of the
// screens reads more leniently: the operator sees its result at once.)
std::optional<std::uint8_t> parseCommandValue(std::string_view word);

// How the forms are named in a refusal.
inline constexpr std::string_view kCommandValueForms =
    "0 bis 255: dezimal, 0x.. oder &H.. hexadezimal, &O.. oktal, 0b.. binär";

}  // namespace ppiterm
