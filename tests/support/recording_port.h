#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "bus/port_io.h"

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
    log_.push_back(line('R', address, value));
    return value;
  }
  void outByte(std::uint16_t address, std::uint8_t value) override {
    log_.push_back(line('W', address, value));
  }

  void answer(std::uint8_t value) { reads_.push_back(value); }
  const std::vector<std::string>& log() const { return log_; }
  void clear() { log_.clear(); }

 private:
  static std::string line(char kind, std::uint16_t address, std::uint8_t value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    return {kind,
            ' ',
            kHex[(address >> 8) & 0xF],
            kHex[(address >> 4) & 0xF],
            kHex[address & 0xF],
            ' ',
            kHex[value >> 4],
            kHex[value & 0xF]};
  }

  std::deque<std::uint8_t> reads_;
  std::vector<std::string> log_;
};

}  // namespace ppiterm
