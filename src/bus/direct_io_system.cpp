#include "bus/direct_io_system.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

  uid_t getuid() override {
    return ::getuid();
  }
  gid_t getgid() override {
    return ::getgid();
  }
  const char* getenv(const char* name) override {
    return std::getenv(name);
  }
  int setgroups(std::size_t count, const gid_t* groups) override {
    return ::setgroups(count, groups);
  }
  int setgid(gid_t gid) override {
    return ::setgid(gid);
  }
  int setuid(uid_t uid) override {
    return ::setuid(uid);
  }
  int getresuid(uid_t* real, uid_t* effective, uid_t* saved) override {
    return ::getresuid(real, effective, saved);
  }
  int getresgid(gid_t* real, gid_t* effective, gid_t* saved) override {
    return ::getresgid(real, effective, saved);
  }
  int clearCapabilities() override {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    return static_cast<int>(::syscall(SYS_capset, &header, data));
  }
};

}  // namespace

DirectIoSystem& libcDirectIoSystem() {
  static LibcDirectIoSystem system;
  return system;
}

}  // namespace ppiterm
