#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <stdexcept>

// Root given up once the port is open, over the system calls it takes.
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

// Root could not be given up for good. what() is one German UTF-8 line for
// the operator: why, and what to do instead.
class PrivilegeDropError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Gives up root once the port is open, so that nothing after it (the trace
// file, the terminal, the screens) runs with more rights than the operator's.
//
// Who the program becomes:
//   - started as root through sudo: SUDO_UID and SUDO_GID; through pkexec:
//     PKEXEC_UID with its primary group from the password database. The
//     supplementary groups are cleared. A target of user or group 0, or a
//     value that is not a plain decimal number, is refused.
//   - a root login without either: stays root, the user's own choice.
//   - an ordinary user (a set-user-ID program, or one with file
//     capabilities): the real user and group, keeping the user's own
//     supplementary groups; nothing happens when there is nothing to give up.
// Then setresgid, setresuid and the capability sets emptied, in that order,
// and checked: real, effective and saved ids are the target's, the groups
// are gone, no capability is left and neither setuid(0) nor setgid(0) works.
// Throws PrivilegeDropError when anything of it fails.
void dropPrivileges(PrivilegeSystem& system = libcPrivilegeSystem());

// Whether the program runs as root for another user (started through sudo
// or pkexec). Files that the environment names (the locale's, the
// terminal's description) are then loaded only after dropPrivileges().
bool runsAsRootForAnotherUser();

}  // namespace ppiterm
