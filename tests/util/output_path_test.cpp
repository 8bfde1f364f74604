#include "util/output_path.h"

#include <gtest/gtest.h>

#include <map>

namespace ppiterm {
namespace {

constexpr uid_t kRoot = 0;
constexpr uid_t kOperator = 1000;
constexpr uid_t kOther = 1001;

struct stat entry(mode_t mode, uid_t owner) {
  struct stat info {};
  info.st_mode = mode;
  info.st_uid = owner;
  return info;
}

// The kernel's rule: only in a directory that is both sticky and writable
// for others does a link's owner matter; there it must be the follower or
// the directory's owner.
TEST(OutputLink, FollowedOnlyWhereItsOwnerIsTrusted) {
  const struct {
    mode_t directoryMode;
    uid_t directoryOwner;
    uid_t linkOwner;
    uid_t follower;
    bool followed;
  } cases[] = {
      {S_IFDIR | 01777, kRoot, kOther, kRoot, false},        // /tmp, a stranger's link, root
      {S_IFDIR | 01777, kRoot, kOther, kOperator, false},    // the same for another user
      {S_IFDIR | 01777, kRoot, kRoot, kOperator, true},      // the directory's owner's link
      {S_IFDIR | 01777, kRoot, kOperator, kOperator, true},  // one's own link
      {S_IFDIR | 01777, kOther, kOther, kRoot, true},        // a shared directory of its owner
      {S_IFDIR | 01770, kRoot, kOther, kRoot, true},         // sticky, writable for the group alone
      {S_IFDIR | 0777, kRoot, kOther, kRoot, true},          // writable for all, not sticky
      {S_IFDIR | 01755, kOther, kOperator, kRoot, true},     // sticky, written only by its owner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::oct << c.directoryMode << std::dec << " dir " << c.directoryOwner
                 << " link " << c.linkOwner << " by " << c.follower);
    EXPECT_EQ(mayFollowLink(entry(c.directoryMode, c.directoryOwner), c.linkOwner, c.follower),
              c.followed);
  }
}

TEST(OutputLink, TheDirectoryOfAPath) {
  const std::pair<std::string, std::string> cases[] = {
      {"port4.vcd", "."}, {"/tmp/port4.vcd", "/tmp"}, {"/port4.vcd", "/"},
      {"a/b/c", "a/b"},   {"/tmp/link/", "/tmp"},     {"//x", "/"},
  };
  for (const auto& [path, directory] : cases) EXPECT_EQ(directoryOf(path), directory) << path;
}

// The look at a path through a seam of lstat and stat: a path that is no
// link is opened without following one; a link, at its end or on the way,
// is looked at in the directory that holds it.
TEST(OutputLink, APathIsLookedAtWhereItsLinkLies) {
  std::map<std::string, struct stat> links = {
      {"/tmp/planted", entry(S_IFLNK | 0777, kOther)},
      {"/tmp/own", entry(S_IFLNK | 0777, kRoot)},
      {"/home/op/link", entry(S_IFLNK | 0777, kOther)},
      {"/tmp/file", entry(S_IFREG | 0644, kOther)},
      {"/tmp/dir", entry(S_IFLNK | 0777, kOther)},
      {"/tmp/owndir", entry(S_IFLNK | 0777, kRoot)},
  };
  std::map<std::string, struct stat> directories = {
      {"/tmp", entry(S_IFDIR | 01777, kRoot)},
      {"/home/op", entry(S_IFDIR | 0755, kOperator)},
  };
  auto look = [](std::map<std::string, struct stat>& table) {
    return [&table](const char* path, struct stat* info) {
      auto found = table.find(path);
      if (found == table.end()) return -1;
      *info = found->second;
      return 0;
    };
  };
  const std::pair<std::string, OutputLink> cases[] = {
      {"/tmp/planted", OutputLink::kRefused},
      {"/tmp/own", OutputLink::kFollow},
      {"/home/op/link", OutputLink::kFollow},
      {"/tmp/file", OutputLink::kNone},
      {"/tmp/new", OutputLink::kNone},
      {"/gone/link", OutputLink::kNone},
      // A link on the way, as a directory of the path.
      {"/tmp/dir/port4.vcd", OutputLink::kRefused},
      {"/tmp/owndir/port4.vcd", OutputLink::kNone},
  };
  for (const auto& [path, verdict] : cases) {
    EXPECT_EQ(lookAtOutputLink(path, look(links), look(directories), kRoot), verdict) << path;
  }
  // A link whose directory cannot be looked at is not trusted.
  links["/hidden/link"] = entry(S_IFLNK | 0777, kOther);
  EXPECT_EQ(lookAtOutputLink("/hidden/link", look(links), look(directories), kRoot),
            OutputLink::kRefused);
}

}  // namespace
}  // namespace ppiterm
