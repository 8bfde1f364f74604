#pragma once

#include <sys/types.h>

#include <string>

namespace ppiterm::bench {

// What /proc tells of a running process.

// User plus system CPU time so far (utime + stime of /proc/PID/stat).
double cpuSeconds(pid_t pid);

// System calls and bytes of /proc/PID/io.
struct IoCounts {
  long reads = 0;   // syscr
  long writes = 0;  // syscw
  long writtenBytes = 0;
};
IoCounts ioCounts(pid_t pid);

// Peak resident set (VmHWM of /proc/PID/status) and the private resident
// pages (Private_Clean + Private_Dirty of /proc/PID/smaps_rollup), in KiB.
struct Memory {
  long peakKb = 0;
  long privateKb = 0;
};
Memory memoryOf(pid_t pid);

// The machine: processor count, CPU model, kernel release.
struct Machine {
  long processors = 0;
  std::string cpu;
  std::string kernel;
};
Machine thisMachine();

}  // namespace ppiterm::bench
