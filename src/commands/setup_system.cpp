/*
 * Answers questions about files, device nodes, users and groups with direct libc calls. A failed
 * lookup comes back as a value: none, an errno, an empty list or the id as text. The one shared
 * object has no fields, so calls may come in any order.
 */
#include "commands/setup_system.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "util/descriptor_io.h"

namespace ppiterm {
namespace {

constexpr std::size_t kMaxFileSize = 64 * 1024;

class LibcSetupSystem : public SetupSystem {
 public:
  std::optional<std::string> readFile(const std::string& path) override {
    // Non-blocking, so that a FIFO in its place cannot hold the check up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    ReadToEnd read = readToEnd(fd, kMaxFileSize);
    ::close(fd);
    if (read.errorNumber != 0) return std::nullopt;
    return std::move(read.text);
  }

  Node node(const std::string& path) override {
    Node node;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      // The other fields keep their defaults, so owner 0 means root only while errorNumber is 0.
      node.errorNumber = errno;
      return node;
    }
    node.characterDevice = S_ISCHR(status.st_mode);
    node.major = ::major(status.st_rdev);
    node.minor = ::minor(status.st_rdev);
    node.owner = status.st_uid;
    node.group = status.st_gid;
    // Drops the file type and the setuid, setgid and sticky bits: 0020660 becomes 0660.
    node.permissions = status.st_mode & 0777;
    return node;
  }

  uid_t userId() override { return ::geteuid(); }
  gid_t groupId() override { return ::getegid(); }

  std::vector<gid_t> supplementaryGroups() override {
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return {};
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    // Fails if the groups have outgrown the count taken above; the list is then empty.
    const int got = ::getgroups(count, groups.data());
    groups.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return groups;
  }

  std::string userName(uid_t user) override {
    const passwd* entry = ::getpwuid(user);
    return entry ? entry->pw_name : std::to_string(user);
  }

  std::string groupName(gid_t group) override {
    const struct group* entry = ::getgrgid(group);
    return entry ? entry->gr_name : std::to_string(group);
  }

  std::vector<std::string> groupMembers(gid_t group) override {
    std::vector<std::string> members;
    const struct group* entry = ::getgrgid(group);
    if (!entry) return members;
    // gr_mem ends with a null pointer and leaves out users who have the group only as their
    // primary one.
    for (char** member = entry->gr_mem; member && *member; ++member) members.emplace_back(*member);
    return members;
  }
};

}  // namespace

SetupSystem& libcSetupSystem() {
  static LibcSetupSystem system;
  return system;
}

}  // namespace ppiterm
