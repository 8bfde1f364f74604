#pragma once

#include <cstddef>
#include <string>

namespace ppiterm {

// A descriptor read a block at a time and cut into lines of a bounded
// length, in memory that does not grow with a longer line: the rest of an
// over-long line is read and dropped. The descriptor stays the caller's.
class LineReader {
 public:
  struct Options {
    std::size_t maxLine;  // the longest line taken, its line end not counted
    std::size_t block;    // how much one read asks for (at most 64 KiB)
    bool waitReadable;    // wait for input with signals::waitReady
  };
  LineReader(int fd, Options options) : fd_(fd), options_(options) {}

  // kLine: the next line, without its line end, is in `line`; kTooLong: it
  // was longer than maxLine and is skipped; kSignal: a stop signal came while
  // waiting; kFailed: errno in errorNumber(). lineEnded(): whether the line
  // had its line end or the input ended after it.
  enum class Result { kLine, kTooLong, kEnd, kSignal, kFailed };
  Result next(std::string& line);

  bool lineEnded() const { return lineEnded_; }
  int errorNumber() const { return errorNumber_; }

 private:
  int fd_;
  Options options_;
  std::string pending_;
  std::size_t scanned_ = 0;
  bool ended_ = false;
  bool skipping_ = false;
  bool lineEnded_ = true;
  int errorNumber_ = 0;
};

}  // namespace ppiterm
