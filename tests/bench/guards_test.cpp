// The instruction guards of the benchmark: which counts fail the run.
#include "guards.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ppiterm::bench {
namespace {

using Counts = std::vector<std::pair<std::string, long>>;

struct Case {
  const char* name;
  Counts counts;
  // The reason the counts could not be taken; its text follows the fixed message after a colon.
  std::string missing;
  // Whole messages, compared as a vector, so wording, number and order must all match; an empty
  // one means the run passes.
  std::vector<std::string> failures;
};

// A guard is inclusive: 50000 passes and 50001 fails. Here only the kind named "screen switch" is
// granted 200000; the other names, even an unknown one such as "something new", are held to 50000,
// so 60000 fails.
const Case kCases[] = {
    {"every kind within its guard, each at its limit",
     {{"toggle", 50000}, {"screen switch", 200000}, {"entry digit", 2900}},
     "",
     {}},
    {"a small key one over",
     {{"toggle", 8000}, {"port write", 50001}},
     "",
     {"port write: 50001 instructions per key, guard 50000"}},
    {"a small key is not allowed what a screen switch is",
     {{"screen switch", 90000}, {"entry open", 120000}},
     "",
     {"entry open: 120000 instructions per key, guard 50000"}},
    {"a screen switch over",
     {{"screen switch", 200001}},
     "",
     {"screen switch: 200001 instructions per key, guard 200000"}},
    {"a kind the bench adds later is held to the small key's guard",
     {{"something new", 60000}},
     "",
     {"something new: 60000 instructions per key, guard 50000"}},
    {"counts that could not be taken fail, not pass",
     {},
     "valgrind: not found",
     {"instructions per key not counted: valgrind: not found"}},
    {"no counts at all fail", {}, "", {"instructions per key not counted"}},
};

TEST(InstructionGuards, FailWhereACountIsOverOrMissing) {
  for (const Case& c : kCases) {
    // The row's name goes into the message, and the loop carries on after a mismatch.
    EXPECT_EQ(guardFailures(c.counts, c.missing), c.failures) << c.name;
  }
}

}  // namespace
}  // namespace ppiterm::bench
