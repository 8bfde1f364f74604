#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/cable_fault.h"

namespace ppiterm {

enum class BackEnd { kPpdev, kSimulated, kDirect };

struct Options {
  BackEnd backEnd = BackEnd::kPpdev;
  std::string device = "/dev/parport0";
  std::optional<std::string> traceFile;
  std::optional<std::uint8_t> simulatedStatus;
  std::optional<std::string> simulatedStateFile;
  // --sim-fault: the faults on the simulated loopback cable; an empty list
  // for "none" (a sound cable, also over a state file's faults).
  std::optional<std::vector<CableFault>> simulatedFaults;
  // --sim-board none: the simulated port with nothing attached.
  bool simulatedBoardUnplugged = false;
  bool json = false;
  std::optional<std::string> format;  // --format FMT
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

// Whether `word` is one of the program's own options ("--json",
// "--trace=FILE"), which stand before the first command.
bool isProgramOption(std::string_view word);

// The usage text for --help and for a command line that was not understood.
std::string usageText();

}  // namespace ppiterm
