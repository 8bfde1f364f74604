#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/time_stamp.h"

namespace ppiterm {

// A Value Change Dump (IEEE 1364) of a watch, written as it goes: each
// watched port's eight bits as 1-bit signals "P4_0" to "P4_7" (the form
// every waveform reader takes; sigrok 0.5 stops reading at the values of a
// vector), or on request each port as one 8-bit vector "P4"; a time scale
// of 1 µs from the watch's first reading, one record per change. The header
// and each record go out whole: a write that takes only part of one (a full
// disk, a size limit) is cut back, so the file ends with a whole entry at
// every moment and after any end of the program; an entry goes into a pipe
// whole or not at all.
//
// The file is opened without waiting: a FIFO that nobody reads is refused
// at once, and a reader that stops reading holds a record no longer than
// until a stop signal comes or the watch's time is up. A new file is
// created exclusively, an existing regular file emptied; a symlink as the
// last component is followed only as the link rule allows
// (util/output_path.h).
class VcdWriter {
 public:
  using SteadyTime = std::chrono::steady_clock::time_point;

  // Creates (or empties) the file and writes the header; null with the
  // reason in `error` when it cannot. The first record is time 0.
  // `giveUpAfter`: how long the watch runs (--for), after which no record
  // waits for the reader any more. An empty `error` with null: a signal
  // came while the header waited for the reader.
  static std::unique_ptr<VcdWriter> create(const std::string& path, const std::vector<int>& ports,
                                           bool vectors, TimePoint date, SteadyTime start,
                                           std::optional<std::chrono::milliseconds> giveUpAfter,
                                           std::string& error);
  ~VcdWriter();
  VcdWriter(const VcdWriter&) = delete;
  VcdWriter& operator=(const VcdWriter&) = delete;

  // The values of the ports (in the order of create) at `moment`: the
  // first call all bits, later ones the bits that changed. False when the
  // file cannot be written.
  bool record(SteadyTime moment, const std::vector<std::uint8_t>& values);

  // The end of the dump at `moment`: a last time, so that a reader shows
  // the last values up to it.
  void finish(SteadyTime moment);

  // Reports why the file could not be written; returns the status for it:
  // 1, or 128 + n without a report when signal n came while a record
  // waited for the reader.
  int failure(const std::function<void(std::string_view)>& report) const;

 private:
  enum class GaveWay { kNo, kSignal, kDeadline };

  VcdWriter(int fd, std::string path, std::size_t ports, bool vectors, SteadyTime start);
  bool writeEntry(std::string_view text);
  void takeBack(std::size_t part);
  bool working() const { return errorNumber_ == 0 && gaveWay_ == GaveWay::kNo; }
  std::string failureText() const;

  int fd_;
  std::string path_;
  bool vectors_;
  SteadyTime start_;
  std::vector<std::uint8_t> last_;
  bool first_ = true;
  long long lastTime_ = -1;
  int errorNumber_ = 0;
  bool regularFile_ = false;
  bool cutEntryLeft_ = false;  // part of an entry could not be taken back
  GaveWay gaveWay_ = GaveWay::kNo;
  std::optional<SteadyTime> giveUpAt_;
};

}  // namespace ppiterm
