#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ppiterm::bench {

// `command` under callgrind (valgrind), which counts the instructions the
// program runs in user space, deterministically. Each dump asked for writes
// the count since the one before to a file of its own in `directory`.
std::vector<std::string> countingInstructions(const std::string& directory,
                                              std::vector<std::string> command);

// Asks the callgrind run of process `pid` to dump its count now
// (callgrind_control); throws where it cannot.
void dumpInstructions(pid_t pid);

// The counts of the dumps in `directory`, in the order they were asked for.
std::vector<long> readInstructionDumps(const std::string& directory);

}  // namespace ppiterm::bench
