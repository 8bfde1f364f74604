#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bus/port_io.h"
#include "bus/trace_port.h"

namespace ppiterm {

// A bus back end that records every access as "W 37B EB" / "R 37C 5A" and
// answers reads from a queue (0xFF once it is empty).
class RecordingPort : public PortIo {
 public:
  std::uint8_t inByte(std::uint16_t address) override {
    std::uint8_t value = 0xFF;
    if (!reads_.empty()) {
      value = reads_.front();
      reads_.pop_front();
    }
    log_.push_back(TracePort::traceLine('R', address, value));
    return value;
  }
  void outByte(std::uint16_t address, std::uint8_t value) override {
    log_.push_back(TracePort::traceLine('W', address, value));
  }

  void answer(std::uint8_t value) { reads_.push_back(value); }
  const std::vector<std::string>& log() const { return log_; }

 private:
  std::deque<std::uint8_t> reads_;
  std::vector<std::string> log_;
};

}  // namespace ppiterm
