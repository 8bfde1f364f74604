#pragma once

#include <cstdint>
#include <string>

#include "util/hex_digits.h"

namespace ppiterm {

// The fixed printer-port base and the registers the bus uses, as offsets.
inline constexpr std::uint16_t kPrinterPortBase = 0x378;

enum class PortRegister { kStatus = 1, kControl = 2, kEppAddress = 3, kEppData = 4 };
enum class Access { kRead, kWrite };

// Status bit 0: set by a cycle no one answered (EPP time-out).
inline constexpr std::uint8_t kEppTimeoutBit = 0x01;

// A read of the status register: the lines' levels with bit 0 replaced by
// the time-out flag, which the read clears.
inline std::uint8_t readStatus(std::uint8_t lines, bool& timedOut) {
  const auto status =
      static_cast<std::uint8_t>((lines & ~kEppTimeoutBit) | (timedOut ? kEppTimeoutBit : 0));
  timedOut = false;
  return status;
}

inline std::uint16_t registerAddress(std::uint16_t base, PortRegister reg) {
  return static_cast<std::uint16_t>(base + static_cast<int>(reg));
}

// "37C": the I/O address as three upper-case hex digits.
inline std::string ioAddressText(std::uint16_t address) {
  return hexDigits(address, 3);
}

}  // namespace ppiterm
