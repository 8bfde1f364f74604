#include "backends/direct_io_system.h"

#include <cerrno>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define PPITERM_HAS_PORT_IO 1
#else
#define PPITERM_HAS_PORT_IO 0
#endif

namespace ppiterm {
namespace {

class LibcDirectIoSystem : public DirectIoSystem {
 public:
  int ioperm(unsigned long from, unsigned long count, int turnOn) override {
#if PPITERM_HAS_PORT_IO
    return ::ioperm(from, count, turnOn);
#else
    (void)from, (void)count, (void)turnOn;
    errno = ENOSYS;
    return -1;
#endif
  }
  std::uint8_t inb(std::uint16_t address) override {
#if PPITERM_HAS_PORT_IO
    return ::inb(address);
#else
    (void)address;
    return 0xFF;
#endif
  }
  void outb(std::uint8_t value, std::uint16_t address) override {
#if PPITERM_HAS_PORT_IO
    ::outb(value, address);
#else
    (void)value, (void)address;
#endif
  }
};

}  // namespace

DirectIoSystem& libcDirectIoSystem() {
  static LibcDirectIoSystem system;
  return system;
}

}  // namespace ppiterm
