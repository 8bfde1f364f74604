#include "util/output_link.h"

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
  struct stat last {};
  if (lstat(path.c_str(), &last) != 0 || !S_ISLNK(last.st_mode)) return OutputLink::kNone;
  struct stat directory {};
  // A directory that cannot be looked at: no link through it is trusted.
  if (stat(directoryOf(path).c_str(), &directory) != 0) return OutputLink::kRefused;
  return mayFollowLink(directory, last.st_uid, follower) ? OutputLink::kFollow
                                                         : OutputLink::kRefused;
}

}  // namespace ppiterm
