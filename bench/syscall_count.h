#pragma once

#include <map>
#include <string>
#include <vector>

namespace ppiterm::bench {

// `command` under strace, which counts every system call of the process and
// its children and writes the summary to `summaryPath` at the end.
std::vector<std::string> countingSystemCalls(const std::string& summaryPath,
                                             std::vector<std::string> command);

// The calls by system call name from such a summary.
std::map<std::string, long> readSystemCallSummary(const std::string& summaryPath);

}  // namespace ppiterm::bench
