/*
 * Builds strace command lines and reads back what strace wrote. One pair, countingSystemCalls and
 * readSystemCallSummary, gives totals by call name; the other, loggingWrites and WriteLog::next,
 * gives the descriptors of single writes in order, which updatesOf groups into screen updates.
 */
#include "syscall_count.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ppiterm::bench {

std::vector<std::string> countingSystemCalls(const std::string& summaryPath,
                                             std::vector<std::string> command) {
  // "--" ends strace's own options, so those of the measured command reach it untouched.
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
    // Drops the titles and dashes, whose first word is no number. The errors column may be absent,
    // so the name is taken from the end and the count from the fourth field.
    if (fields.size() < 5 || fields[0].find_first_not_of("0123456789.") != std::string::npos) {
      continue;
    }
    if (fields.back() == "total") continue;
    calls[fields.back()] += std::stol(fields[3]);
  }
  return calls;
}

std::vector<std::string> loggingWrites(const std::string& logPath,
                                       std::vector<std::string> command) {
  std::vector<std::string> argv = {"strace",      "-f", "-qq",         "-s", "0",     "-e",
                                   "trace=write", "-e", "signal=none", "-o", logPath, "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// Lines as "write(1, \"\"..., 2039) = 2039", with the process id first under -f
// where there are several processes.
std::vector<int> WriteLog::next() {
  std::ifstream in(path_);
  if (!in) throw std::runtime_error("no strace log in " + path_);
  in.seekg(static_cast<std::streamoff>(offset_));
  std::vector<int> descriptors;
  std::string line;
  while (std::getline(in, line)) {
    // The offset stays before an unfinished line, so the next call reads it again whole.
    if (in.eof()) break;  // a line still being written
    offset_ += line.size() + 1;
    const std::size_t call = line.find("write(");
    // A "write resumed" line lacks the bracket, so an interrupted write counts once.
    if (call == std::string::npos) continue;
    descriptors.push_back(std::atoi(line.c_str() + call + 6));
  }
  return descriptors;
}

// Descriptors 1, 1, 3, 1 give three terminal writes in two updates; 1, 2, 1 is a single update.
UpdateCount updatesOf(const std::vector<int>& descriptors) {
  UpdateCount count;
  bool inUpdate = false;
  for (int fd : descriptors) {
    if (fd == 2) continue;  // a message, not the screen
    if (fd != 1) {
      inUpdate = false;
      continue;
    }
    ++count.terminalWrites;
    if (!inUpdate) ++count.updates;
    inUpdate = true;
  }
  return count;
}

}  // namespace ppiterm::bench
