#include "process/options.h"

#include <gtest/gtest.h>

namespace ppiterm {
namespace {

OptionsResult parse(std::vector<std::string_view> arguments) {
  return parseOptions(arguments);
}

TEST(Options, WithoutArgumentsThePpdevDeviceIsUsed) {
  OptionsResult result = parse({});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.options.backEnd, BackEnd::kPpdev);
  EXPECT_EQ(result.options.device, "/dev/parport0");
  EXPECT_FALSE(result.options.traceFile);
}

TEST(Options, BackEndsAndValues) {
  OptionsResult simulate = parse({"--simulate", "--trace", "/tmp/t", "--sim-status", "0xFF"});
  EXPECT_EQ(simulate.error, "");
  EXPECT_EQ(simulate.options.backEnd, BackEnd::kSimulated);
  EXPECT_EQ(simulate.options.traceFile, "/tmp/t");
  EXPECT_EQ(simulate.options.simulatedStatus, 0xFF);

  OptionsResult device = parse({"--device=/dev/parport1", "--trace=x"});
  EXPECT_EQ(device.error, "");
  EXPECT_EQ(device.options.device, "/dev/parport1");
  EXPECT_EQ(device.options.traceFile, "x");

  EXPECT_EQ(parse({"--direct"}).options.backEnd, BackEnd::kDirect);
  EXPECT_EQ(parse({"--simulate", "--sim-status=199"}).options.simulatedStatus, 199);
  EXPECT_TRUE(parse({"--help"}).options.help);
  EXPECT_TRUE(parse({"--version"}).options.version);
}

TEST(Options, CommandLinesThatAreRefused) {
  const std::vector<std::vector<std::string_view>> refused = {
      {"--bogus"},
      {"simulate"},
      {"--simulate", "--direct"},
      {"--simulate", "--device", "/dev/parport0"},
      {"--device"},
      {"--device="},
      {"--trace"},
      {"--simulate", "--sim-status", "256"},
      {"--simulate", "--sim-status", "0x"},
      {"--simulate", "--sim-status", "-1"},
      {"--simulate", "--sim-status", "12abc"},
      {"--simulate", "--sim-status"},
      {"--sim-status", "5"},  // only the simulated port has a settable status
      {"--simulate=yes"},
  };
  for (const auto& arguments : refused) {
    EXPECT_NE(parse(arguments).error, "") << testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace ppiterm
