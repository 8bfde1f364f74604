#include "bus/loopback_cable.h"

namespace ppiterm {
namespace {

LineDrive lineDrive(const PinDrive& drive, int bit) {
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  return {(drive.mask & mask) != 0, (drive.value & mask) != 0};
}

// A line no chip pulls down stays high.
bool pulledUp(LineDrive drive) {
  return !drive.driven || drive.high;
}

}  // namespace

std::uint8_t LoopbackCable::levels(PpiPort port, const PinDrive& ic01, const PinDrive& ic02) const {
  std::uint8_t result = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (level({port, bit}, lineDrive(ic01, bit), lineDrive(ic02, bit))) {
      result = static_cast<std::uint8_t>(result | (1u << bit));
    }
  }
  return result;
}

bool LoopbackCable::level(CableLine, LineDrive ic01, LineDrive ic02) const {
  return pulledUp(ic01) && pulledUp(ic02);
}

}  // namespace ppiterm
