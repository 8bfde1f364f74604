#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ppiterm {

enum class BackEnd { kPpdev, kSimulated, kDirect };

struct Options {
  BackEnd backEnd = BackEnd::kPpdev;
  std::string device = "/dev/parport0";
  std::optional<std::string> traceFile;
  std::optional<std::uint8_t> simulatedStatus;
  std::optional<std::string> simulatedStateFile;
  bool json = false;
  bool help = false;
  bool version = false;
  // From the first word that is no option on: the commands, not yet parsed.
  std::vector<std::string> commandWords;
};

struct OptionsResult {
  Options options;
  std::string error;  // empty when the command line was understood
};

OptionsResult parseOptions(const std::vector<std::string_view>& arguments);

// The usage text for --help and for a command line that was not understood.
std::string usageText();

}  // namespace ppiterm
