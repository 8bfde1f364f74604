/*
 * Takes readings of a process or the machine, mostly by parsing text under /proc. Files are opened
 * afresh on each call, so counters are as of that moment and a caller subtracts two readings to
 * get the cost of an interval. For a process, a file that cannot be opened throws.
 */
#include "process_stats.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ppiterm::bench {

namespace {

std::string procPath(pid_t pid, const char* file) {
  return "/proc/" + std::to_string(pid) + "/" + file;
}

std::ifstream open(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  return in;
}

// The number after "key:" in a "key: value" file, or -1.
long field(const std::string& path, const std::string& key) {
  std::ifstream in = open(path);
  std::string line;
  while (std::getline(in, line)) {
    // The colon stops a key from matching a longer name. stol skips blanks and stops at the unit:
    // "VmHWM:  5120 kB" gives 5120.
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  }
  return -1;
}

}  // namespace

double cpuSeconds(pid_t pid) {
  std::ifstream in = open(procPath(pid, "stat"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses; the fields after it do not.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string value;
  long ticks = 0;
  // Counting starts at 3 because pid and name are already cut off: in "42 (a b) S 1" the text
  // begins at S, field 3. With 100 ticks a second, 250 ticks give 2.5.
  for (int number = 3; number <= 15 && fields >> value; ++number) {
    if (number == 14 || number == 15) ticks += std::stol(value);  // utime, stime
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

IoCounts ioCounts(pid_t pid) {
  const std::string path = procPath(pid, "io");
  return {field(path, "syscr"), field(path, "syscw"), field(path, "wchar")};
}

Memory memoryOf(pid_t pid) {
  const std::string rollup = procPath(pid, "smaps_rollup");
  return {field(procPath(pid, "status"), "VmHWM"),
          field(rollup, "Private_Clean") + field(rollup, "Private_Dirty")};
}

Machine thisMachine() {
  Machine machine;
  machine.processors = sysconf(_SC_NPROCESSORS_ONLN);
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("model name", 0) == 0) {
      machine.cpu = line.substr(line.find(':') + 2);
      break;
    }
  }
  utsname names{};
  if (uname(&names) == 0) machine.kernel = names.release;
  return machine;
}

}  // namespace ppiterm::bench
