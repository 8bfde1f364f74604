#pragma once

#include <cstdint>

namespace ppiterm {

// The system calls of direct port I/O, with the conventions of libc: -1 and
// errno on failure.
class DirectIoSystem {
 public:
  virtual ~DirectIoSystem() = default;
  // ENOSYS where there is no I/O port space (not x86, or a sandbox without it).
  virtual int ioperm(unsigned long from, unsigned long count, int turnOn) = 0;
  virtual std::uint8_t inb(std::uint16_t address) = 0;
  virtual void outb(std::uint8_t value, std::uint16_t address) = 0;
};

// The real calls.
DirectIoSystem& libcDirectIoSystem();

}  // namespace ppiterm
