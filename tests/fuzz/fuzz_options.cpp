// The option parser on arbitrary command lines (arguments separated by NUL
// bytes). It must not crash, and
// - a command line it accepts gives a valid option set: one back end, the
//   simulator's settings only with the simulator, no empty path, and the same
//   options again when that set is written out as a plain command line;
// - a command line it refuses gets a message of our own, and getopt itself
//   writes nothing (its messages are English) to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "process/options.h"

namespace {

using ppiterm::BackEnd;
using ppiterm::Options;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::vector<std::string> splitArguments(std::string_view data) {
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= data.size(); ++i) {
    if (i == data.size() || data[i] == '\0') {
      arguments.emplace_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  return arguments;
}

// The options as the plainest command line that means them.
std::vector<std::string> written(const Options& options) {
  std::vector<std::string> words;
  switch (options.backEnd) {
    case BackEnd::kSimulated:
      words.push_back("--simulate");
      break;
    case BackEnd::kDirect:
      words.push_back("--direct");
      break;
    case BackEnd::kPpdev:
      words.insert(words.end(), {"--device", options.device});
      break;
  }
  if (options.simulatedStatus) {
    words.insert(words.end(), {"--sim-status", std::to_string(*options.simulatedStatus)});
  }
  if (options.traceFile) words.insert(words.end(), {"--trace", *options.traceFile});
  if (options.help) words.push_back("--help");
  if (options.version) words.push_back("--version");
  return words;
}

// Parses with standard error sent into a pipe, and checks that nothing came.
ppiterm::OptionsResult parse(const std::vector<std::string>& arguments) {
  static int pipeEnds[2] = {-1, -1};
  if (pipeEnds[0] < 0) {
    check(pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0);
  }
  const int savedError = dup(2);
  dup2(pipeEnds[1], 2);
  ppiterm::OptionsResult result =
      ppiterm::parseOptions(std::vector<std::string_view>(arguments.begin(), arguments.end()));
  dup2(savedError, 2);
  close(savedError);
  char byte;
  check(read(pipeEnds[0], &byte, 1) < 0);
  return result;
}

bool sameOptions(const Options& a, const Options& b) {
  return a.backEnd == b.backEnd && a.device == b.device && a.traceFile == b.traceFile &&
         a.simulatedStatus == b.simulatedStatus && a.help == b.help && a.version == b.version;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> arguments =
      splitArguments(std::string_view(reinterpret_cast<const char*>(data), size));
  const ppiterm::OptionsResult result = parse(arguments);
  if (!result.error.empty()) return 0;
  const Options& options = result.options;
  check(!options.device.empty());
  check(!options.traceFile || !options.traceFile->empty());
  check(!options.simulatedStatus || options.backEnd == BackEnd::kSimulated);

  const ppiterm::OptionsResult again = parse(written(options));
  check(again.error.empty());
  check(sameOptions(again.options, options));
  return 0;
}
