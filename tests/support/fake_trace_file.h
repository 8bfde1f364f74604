#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <vector>

#include "bus/trace_port.h"

namespace ppiterm {

// Stands in for the file system under a trace: one file of a chosen kind
// whose content is kept, and writes answered from a script, so that full
// disks and short writes happen exactly where a test wants them.
class FakeTraceFile : public TraceSystem {
 public:
  static constexpr int kFd = 7;

  bool exists = true;
  mode_t mode = S_IFREG | 0644;
  mode_t modeWhenOpen = 0;  // what the open file turns out to be; 0: `mode`
  // One answer per write: n >= 0 takes at most n bytes, a negative value
  // fails with that errno negated. Once they are used up, writes take all.
  std::deque<long> answers;
  int truncateError = 0;

  std::string content;
  std::vector<std::string> calls;

  int open(const char*, int, mode_t) override {
    calls.push_back("open");
    exists = true;
    return kFd;
  }
  int stat(const char*, struct stat* info) override {
    if (!exists) {
      errno = ENOENT;
      return -1;
    }
    *info = {};
    info->st_mode = mode;
    info->st_size = static_cast<off_t>(content.size());
    return 0;
  }
  int lstat(const char* path, struct stat* info) override { return stat(path, info); }
  int fstat(int, struct stat* info) override {
    *info = {};
    info->st_mode = modeWhenOpen != 0 ? modeWhenOpen : mode;
    info->st_size = static_cast<off_t>(content.size());
    return 0;
  }
  ssize_t write(int, const void* buffer, std::size_t count) override {
    calls.push_back("write");
    std::size_t take = count;
    if (!answers.empty()) {
      const long answer = answers.front();
      answers.pop_front();
      if (answer < 0) {
        errno = static_cast<int>(-answer);
        return -1;
      }
      take = std::min(count, static_cast<std::size_t>(answer));
    }
    content.append(static_cast<const char*>(buffer), take);
    return static_cast<ssize_t>(take);
  }
  int ftruncate(int, off_t length) override {
    calls.push_back("ftruncate " + std::to_string(length));
    if (truncateError != 0) {
      errno = truncateError;
      return -1;
    }
    content.resize(static_cast<std::size_t>(length));
    return 0;
  }
  int close(int) override {
    calls.push_back("close");
    return 0;
  }
};

}  // namespace ppiterm
