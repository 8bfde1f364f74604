#pragma once

#include <cstdint>

#include "bus/io_space.h"
#include "shared_port.h"

namespace ppdev_model {

// A printer port with nothing attached: the registers of the port itself,
// and EPP cycles that no one answers, so every one of them times out.
class NoBoard : public ppiterm::IoSpace {
 public:
  explicit NoBoard(std::uint8_t statusLines) : statusLines_(statusLines) {}

  std::uint8_t inByte(std::uint16_t address) override {
    switch (address - kBase) {
      case kData:
        return data_;
      case kStatus: {
        auto status = static_cast<std::uint8_t>((statusLines_ & ~1u) | (timedOut_ ? 1u : 0u));
        timedOut_ = false;
        return status;
      }
      case kControl:
        return control_;
      case kEppAddress:
      case kEppData:
        timedOut_ = true;
        return 0xFF;
      default:
        return 0xFF;
    }
  }

  void outByte(std::uint16_t address, std::uint8_t value) override {
    switch (address - kBase) {
      case kData:
        data_ = value;
        break;
      case kControl:
        control_ = value;
        break;
      case kEppAddress:
      case kEppData:
        timedOut_ = true;
        break;
      default:
        break;
    }
  }

 private:
  std::uint8_t statusLines_;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0x0C;
  bool timedOut_ = false;
};

}  // namespace ppdev_model
