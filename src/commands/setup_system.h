#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace ppiterm {

// What `check` looks at on the PC besides the port itself, so that a test
// can stand in for it: the kernel's files (/proc, /sys), the device nodes
// and the calling user's groups. Every call runs with the rights the process
// has at that moment; `check` makes them only after root is given up.
class SetupSystem {
 public:
  virtual ~SetupSystem() = default;

  // The text of a small file (up to 64 KiB), or none when it cannot be read.
  virtual std::optional<std::string> readFile(const std::string& path) = 0;

  // What stat() tells of a path, following links.
  struct Node {
    int errorNumber = 0;  // 0: found
    bool characterDevice = false;
    unsigned int major = 0;
    unsigned int minor = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t permissions = 0;  // the low nine bits
  };
  virtual Node node(const std::string& path) = 0;

  // The process's user and groups, and the group database.
  virtual uid_t userId() = 0;
  virtual gid_t groupId() = 0;
  virtual std::vector<gid_t> supplementaryGroups() = 0;
  virtual std::string userName(uid_t user) = 0;    // the number when it has no name
  virtual std::string groupName(gid_t group) = 0;  // the same
  // The user names the group database lists as members of `group`.
  virtual std::vector<std::string> groupMembers(gid_t group) = 0;
};

// The real calls.
SetupSystem& libcSetupSystem();

}  // namespace ppiterm
