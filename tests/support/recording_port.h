#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bus/port_io.h"
#include "bus/trace_port.h"

namespace ppiterm {

// A bus back end that records every access as "W 37B EB" / "R 37C 5A" (the
// port at 0x378) and answers reads from a queue (0xFF once it is empty).
// Every access is answered. Claims are counted, not logged.
class RecordingPort : public PortIo {
 public:
  PortRead readStatus() override { return {read(PortRegister::kStatus), true}; }
  bool writeControl(std::uint8_t value) override { return write(PortRegister::kControl, value); }
  bool writeEppAddress(std::uint8_t value) override {
    return write(PortRegister::kEppAddress, value);
  }
  bool writeEppData(std::uint8_t value) override { return write(PortRegister::kEppData, value); }
  PortRead readEppData() override { return {read(PortRegister::kEppData), true}; }
  void claim() override {
    ++claims_;
    held_ = true;
  }
  void release() override { held_ = false; }

  void answer(std::uint8_t value) { reads_.push_back(value); }
  // Called with each access's line as it happens.
  std::function<void(const std::string& line)> onAccess;
  const std::vector<std::string>& log() const { return log_; }
  int claims() const { return claims_; }
  bool held() const { return held_; }

 private:
  std::uint8_t read(PortRegister reg) {
    std::uint8_t value = 0xFF;
    if (!reads_.empty()) {
      value = reads_.front();
      reads_.pop_front();
    }
    note(TracePort::traceLine('R', registerAddress(kPrinterPortBase, reg), value));
    return value;
  }
  bool write(PortRegister reg, std::uint8_t value) {
    note(TracePort::traceLine('W', registerAddress(kPrinterPortBase, reg), value));
    return true;
  }
  void note(std::string line) {
    if (onAccess) onAccess(line);
    log_.push_back(std::move(line));
  }

  std::deque<std::uint8_t> reads_;
  std::vector<std::string> log_;
  int claims_ = 0;
  bool held_ = false;
};

}  // namespace ppiterm
