/*
 * Builds the command line that runs a program under callgrind, asks the running process for dumps,
 * and reads the counts back from the files. kDumpName ties the ends together: it is the base name
 * given to callgrind and the one the reader numbers. Control goes from countingInstructions, whose
 * result the caller starts, through one dumpInstructions per measured stretch, to
 * readInstructionDumps on the same directory.
 */
#include "instruction_count.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ppiterm::bench {
namespace {

constexpr const char* kDumpName = "callgrind.out";

// The "summary:" (or "totals:") line of a dump: its instruction count.
long countOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  // -1 marks "no totals line seen", so a count of 0 is still valid. A summary line wins at once,
  // even after a totals line.
  long totals = -1;
  while (std::getline(in, line)) {
    if (line.rfind("summary:", 0) == 0) return std::stol(line.substr(8));
    if (line.rfind("totals:", 0) == 0) totals = std::stol(line.substr(7));
  }
  if (totals < 0) throw std::runtime_error("no instruction count in " + path.string());
  return totals;
}

}  // namespace

std::vector<std::string> countingInstructions(const std::string& directory,
                                              std::vector<std::string> command) {
  std::vector<std::string> argv = {"valgrind",
                                   "--tool=callgrind",
                                   "--quiet",
                                   "--dump-instr=no",
                                   "--callgrind-out-file=" + directory + "/" + kDumpName,
                                   "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

void dumpInstructions(pid_t pid) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Its "sending command dump to pid ..." would go into the bench's output.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    const std::string target = std::to_string(pid);
    execlp("callgrind_control", "callgrind_control", "--dump", target.c_str(),
           static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit skips the exit handlers and stdio buffers copied from the
    // parent, and 127 makes the parent throw.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("callgrind_control --dump failed (status " +
                             std::to_string(WEXITSTATUS(status)) + ")");
  }
}

// callgrind.out.1, callgrind.out.2, ...: one file per dump, numbered in order.
std::vector<long> readInstructionDumps(const std::string& directory) {
  std::vector<long> counts;
  for (int n = 1;; ++n) {
    const std::filesystem::path path =
        std::filesystem::path(directory) / (std::string(kDumpName) + "." + std::to_string(n));
    // The first missing number ends the list; no dumps give an empty vector.
    if (!std::filesystem::exists(path)) break;
    counts.push_back(countOf(path));
  }
  return counts;
}

}  // namespace ppiterm::bench
