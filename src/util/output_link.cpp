#include "util/output_link.h"

#include <optional>

namespace ppiterm {

bool mayFollowLink(const struct stat& directory, uid_t linkOwner, uid_t follower) {
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || linkOwner == follower || linkOwner == directory.st_uid;
}

std::string directoryOf(const std::string& path) {
  std::string directory = path;
  // "dir/" names dir itself; its link is looked at in dir's parent.
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  const std::size_t slash = directory.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return directory.substr(0, slash);
}

OutputLink lookAtOutputLink(const std::string& path,
                            const std::function<int(const char*, struct stat*)>& lstat,
                            const std::function<int(const char*, struct stat*)>& stat,
                            uid_t follower) {
  // Whether the link at `name`, if it is one, may be followed; none when
  // it is no link.
  auto verdict = [&](const std::string& name) -> std::optional<bool> {
    struct stat link {};
    if (lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return std::nullopt;
    struct stat directory {};
    // A directory that cannot be looked at: no link in it is trusted.
    if (stat(directoryOf(name).c_str(), &directory) != 0) return false;
    return mayFollowLink(directory, link.st_uid, follower);
  };
  // The directories on the way first, as the path names them.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (verdict(path.substr(0, slash)) == false) return OutputLink::kRefused;
  }
  const std::optional<bool> last = verdict(path);
  if (!last) return OutputLink::kNone;
  return *last ? OutputLink::kFollow : OutputLink::kRefused;
}

}  // namespace ppiterm
