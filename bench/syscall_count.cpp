#include "syscall_count.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ppiterm::bench {

std::vector<std::string> countingSystemCalls(const std::string& summaryPath,
                                             std::vector<std::string> command) {
  std::vector<std::string> argv = {"strace", "-f", "-qq", "-c", "-o", summaryPath, "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// The summary's rows: "% time  seconds  usecs/call  calls  [errors]  syscall",
// framed by lines of dashes and ended by the "total" row.
std::map<std::string, long> readSystemCallSummary(const std::string& summaryPath) {
  std::ifstream in(summaryPath);
  if (!in) throw std::runtime_error("no strace summary in " + summaryPath);
  std::map<std::string, long> calls;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() < 5 || fields[0].find_first_not_of("0123456789.") != std::string::npos) {
      continue;
    }
    if (fields.back() == "total") continue;
    calls[fields.back()] += std::stol(fields[3]);
  }
  return calls;
}

}  // namespace ppiterm::bench
