#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace ppiterm {

// The system calls of direct port I/O and of giving up root, with the
// conventions of libc: -1 and errno on failure.
class DirectIoSystem {
 public:
  virtual ~DirectIoSystem() = default;
  // ENOSYS where there is no I/O port space (not x86, or a sandbox without it).
  virtual int ioperm(unsigned long from, unsigned long count, int turnOn) = 0;
  virtual std::uint8_t inb(std::uint16_t address) = 0;
  virtual void outb(std::uint8_t value, std::uint16_t address) = 0;

  virtual uid_t getuid() = 0;
  virtual gid_t getgid() = 0;
  virtual const char* getenv(const char* name) = 0;
  virtual int setgroups(std::size_t count, const gid_t* groups) = 0;
  virtual int setgid(gid_t gid) = 0;
  virtual int setuid(uid_t uid) = 0;
  virtual int getresuid(uid_t* real, uid_t* effective, uid_t* saved) = 0;
  virtual int getresgid(gid_t* real, gid_t* effective, gid_t* saved) = 0;
  // Empties the effective, permitted and inheritable capability sets.
  virtual int clearCapabilities() = 0;
};

// The real calls.
DirectIoSystem& libcDirectIoSystem();

}  // namespace ppiterm
