/*
 * Works out the eight levels of a port pair: first the AND of what both chips put on the lines,
 * then the faults of that port, each overwriting its own bits.
 */
#include "simulator/loopback_cable.h"

namespace ppiterm {
namespace {

std::uint8_t bitMask(int bit) {
  return static_cast<std::uint8_t>(1u << bit);
}

// The lines no chip pulls down stay high.
std::uint8_t pulledUp(const PinDrive& drive) {
  // Mask 0x0F with value 0x05 gives 0xF5: the floating upper bits read 1 whatever the latch holds
  // there.
  return static_cast<std::uint8_t>(~drive.mask | drive.value);
}

std::uint8_t withBit(std::uint8_t levels, int bit, bool high) {
  return static_cast<std::uint8_t>(high ? levels | bitMask(bit) : levels & ~bitMask(bit));
}

}  // namespace

std::uint8_t LoopbackCable::levels(PpiPort port, const PinDrive& ic01, const PinDrive& ic02) const {
  const auto sound = static_cast<std::uint8_t>(pulledUp(ic01) & pulledUp(ic02));
  std::uint8_t result = sound;
  for (const CableFault& fault : faults_) {
    if (fault.port != port) continue;
    switch (fault.kind) {
      case CableFault::Kind::kStuckAt0:
        result = withBit(result, fault.bit, false);
        break;
      case CableFault::Kind::kStuckAt1:
      case CableFault::Kind::kOpen:
        result = withBit(result, fault.bit, true);
        break;
      case CableFault::Kind::kBridge: {
        // Taken from the levels before any fault, so that the bridge does not depend on the faults
        // handled earlier in the loop.
        const bool both = (sound & bitMask(fault.bit)) && (sound & bitMask(fault.otherBit));
        result = withBit(withBit(result, fault.bit, both), fault.otherBit, both);
        break;
      }
    }
  }
  return result;
}

}  // namespace ppiterm
