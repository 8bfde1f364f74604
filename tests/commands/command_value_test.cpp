#include <gtest/gtest.h>

#include "commands/command.h"
#include "program/options.h"
#include "support/byte_entry_cases.h"
#include "support/command_value_cases.h"

namespace ppiterm {
namespace {

// The rule of the commands: each row of its table.
TEST(CommandValue, TakesExactlyTheWrittenFormsAndRefusesTheRest) {
  for (const CommandValueCase& c : kCommandValueCases) {
    std::optional<std::uint8_t> value = parseCommandValue(c.word);
    ASSERT_EQ(value.has_value(), c.byte.has_value()) << c.word;
    if (c.byte) {
      EXPECT_EQ(*value, *c.byte) << c.word;
    }
  }
}

// The byte entry's table under the commands' rule: a form the entry reads
// leniently is refused; one the entry refuses is refused too.
TEST(CommandValue, TheByteEntrysLenientFormsAreRefused) {
  for (const ByteEntryCase& c : kByteEntryCases) {
    std::optional<std::uint8_t> value = parseCommandValue(c.entry);
    if (!c.byte) {
      EXPECT_FALSE(value) << c.entry;
    } else if (value) {
      EXPECT_EQ(*value, *c.byte) << c.entry;
    }
  }
  for (std::string_view lenient : {"2 5 5", "254.6", "12abc", "#", "-", ".", "1E2", "&377"}) {
    EXPECT_FALSE(parseCommandValue(lenient)) << lenient;
  }
}

// --sim-status takes a value by the same rule.
TEST(CommandValue, SimStatusTakesTheSameForms) {
  for (const CommandValueCase& c : kCommandValueCases) {
    std::string option = "--sim-status=" + std::string(c.word);
    OptionsResult options = parseOptions({"--simulate", option});
    EXPECT_EQ(options.error.empty(), c.byte.has_value()) << c.word;
    if (c.byte) {
      EXPECT_EQ(options.options.simulatedStatus, c.byte) << c.word;
    }
  }
}

}  // namespace
}  // namespace ppiterm
