#include "process/privilege_system.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace ppiterm {
namespace {

class LibcPrivilegeSystem : public PrivilegeSystem {
 public:
  const char* getenv(const char* name) override { return std::getenv(name); }
  std::optional<gid_t> primaryGroup(uid_t uid) override {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
      return std::nullopt;
    }
    return found->pw_gid;
  }

  int getresuid(uid_t* real, uid_t* effective, uid_t* saved) override {
    return ::getresuid(real, effective, saved);
  }
  int getresgid(gid_t* real, gid_t* effective, gid_t* saved) override {
    return ::getresgid(real, effective, saved);
  }
  int getgroups(int size, gid_t* groups) override { return ::getgroups(size, groups); }
  int setgroups(std::size_t count, const gid_t* groups) override {
    return ::setgroups(count, groups);
  }
  int setresgid(gid_t real, gid_t effective, gid_t saved) override {
    return ::setresgid(real, effective, saved);
  }
  int setresuid(uid_t real, uid_t effective, uid_t saved) override {
    return ::setresuid(real, effective, saved);
  }
  int setuid(uid_t uid) override { return ::setuid(uid); }
  int setgid(gid_t gid) override { return ::setgid(gid); }

  int clearCapabilities() override {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    return static_cast<int>(::syscall(SYS_capset, &header, data));
  }
  int holdsCapabilities() override {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) < 0) return -1;
    for (const auto& part : data) {
      if (part.effective != 0 || part.permitted != 0 || part.inheritable != 0) return 1;
    }
    return 0;
  }
};

}  // namespace

PrivilegeSystem& libcPrivilegeSystem() {
  static LibcPrivilegeSystem system;
  return system;
}

}  // namespace ppiterm
