#include "process/hex_byte.h"

#include <gtest/gtest.h>

#include "process/command_line.h"
#include "process/options.h"

namespace ppiterm {
namespace {

const struct {
  std::string_view text;
  std::optional<int> byte;  // none: refused
} kHexBytes[] = {
    {"0x5A", 0x5A}, {"0XfF", 0xFF}, {"0x0", 0},   {"0x00a", 10}, {"0x000000FF", 0xFF},
    {"0x", {}},     {"0x100", {}},  {"0x1G", {}}, {"0x-1", {}},  {"0x+1", {}},
    {"0x 1", {}},   {"0xx1", {}},   {"x5A", {}},  {"5A", {}},    {"", {}},
};

TEST(HexByte, PrefixAndHexDigitsUpTo0xFF) {
  for (const auto& c : kHexBytes) {
    std::optional<std::uint8_t> byte = parseHexByte(c.text);
    ASSERT_EQ(byte.has_value(), c.byte.has_value()) << c.text;
    if (c.byte) {
      EXPECT_EQ(*byte, *c.byte) << c.text;
    }
  }
}

// --sim-status and the value of `write` take the same 0x forms.
TEST(HexByte, TheOptionsAndTheCommandsTakeTheSameForms) {
  for (const auto& c : kHexBytes) {
    if (!hasHexBytePrefix(c.text)) continue;
    std::string option = "--sim-status=" + std::string(c.text);
    OptionsResult options = parseOptions({"--simulate", option});
    std::optional<std::uint8_t> value = parseCommandByte(c.text);
    EXPECT_EQ(options.options.simulatedStatus, value) << c.text;
    EXPECT_EQ(options.error.empty(), value.has_value()) << c.text;
  }
}

}  // namespace
}  // namespace ppiterm
