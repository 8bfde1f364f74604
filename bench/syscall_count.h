#pragma once

#include <cstddef>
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

// `command` under strace, which logs each write call of the process to
// `logPath` as it returns, one line a call.
std::vector<std::string> loggingWrites(const std::string& logPath,
                                       std::vector<std::string> command);

// The writes of such a log as they come, the descriptor of each.
class WriteLog {
 public:
  explicit WriteLog(std::string path) : path_(std::move(path)) {}
  // The descriptors written to since the last call, in order, from the
  // complete lines of the log so far.
  std::vector<int> next();

 private:
  std::string path_;
  std::size_t offset_ = 0;
};

// The updates in a run of writes: the writes to the terminal (descriptor 1)
// that follow one another without a port access between them (a write to the
// trace file, any other descriptor) are one update.
struct UpdateCount {
  long updates = 0;
  long terminalWrites = 0;
};
UpdateCount updatesOf(const std::vector<int>& descriptors);

}  // namespace ppiterm::bench
