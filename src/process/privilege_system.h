#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>

namespace ppiterm {

// The system calls of giving up root, with the conventions of libc: -1 and
// errno on failure.
class PrivilegeSystem {
 public:
  virtual ~PrivilegeSystem() = default;
  virtual const char* getenv(const char* name) = 0;
  // The primary group of `uid` in the password database; none without an entry.
  virtual std::optional<gid_t> primaryGroup(uid_t uid) = 0;

  virtual int getresuid(uid_t* real, uid_t* effective, uid_t* saved) = 0;
  virtual int getresgid(gid_t* real, gid_t* effective, gid_t* saved) = 0;
  virtual int getgroups(int size, gid_t* groups) = 0;
  virtual int setgroups(std::size_t count, const gid_t* groups) = 0;
  virtual int setresgid(gid_t real, gid_t effective, gid_t saved) = 0;
  virtual int setresuid(uid_t real, uid_t effective, uid_t saved) = 0;
  virtual int setuid(uid_t uid) = 0;
  virtual int setgid(gid_t gid) = 0;
  // Empties the effective, permitted and inheritable capability sets (the
  // ambient set follows the permitted one).
  virtual int clearCapabilities() = 0;
  // 1 when any capability is effective, permitted or inheritable, else 0.
  virtual int holdsCapabilities() = 0;
};

// The real calls.
PrivilegeSystem& libcPrivilegeSystem();

}  // namespace ppiterm
