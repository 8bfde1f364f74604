#include "util/output_path.h"

#include <stdlib.h>

#include <memory>
#include <optional>

namespace ppiterm {
namespace {

// `path` without the slashes it ends in ("dir/" names dir itself), and where
// its last component begins.
struct Split {
  std::string trimmed;
  std::size_t last;  // npos for a bare name
};

Split split(const std::string& path) {
  Split parts{path, std::string::npos};
  while (parts.trimmed.size() > 1 && parts.trimmed.back() == '/') parts.trimmed.pop_back();
  parts.last = parts.trimmed.find_last_of('/');
  return parts;
}

// The path with its directory resolved (symlinks, "." and ".."); the
// last component as it is written. The words themselves where the
// directory cannot be resolved.
std::string resolvedName(const std::string& path) {
  const Split parts = split(path);
  const std::string last =
      parts.last == std::string::npos ? parts.trimmed : parts.trimmed.substr(parts.last + 1);
  std::unique_ptr<char, decltype(&free)> resolved(realpath(directoryOf(path).c_str(), nullptr),
                                                  &free);
  if (!resolved) return path;
  std::string result = resolved.get();
  if (result.back() != '/') result += '/';
  return result + last;
}

}  // namespace

const char* refusedOutputKind(mode_t mode) {
  if (S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode)) return nullptr;
  if (S_ISDIR(mode)) return "ein Verzeichnis";
  if (S_ISSOCK(mode)) return "ein Socket";
  if (S_ISBLK(mode)) return "ein Blockgerät";
  return "keine gewöhnliche Datei";
}

bool mayFollowLink(const struct stat& directory, uid_t linkOwner, uid_t follower) {
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return !shared || linkOwner == follower || linkOwner == directory.st_uid;
}

std::string directoryOf(const std::string& path) {
  const Split parts = split(path);
  // A link "dir/" is looked at in dir's parent.
  if (parts.last == std::string::npos) return ".";
  if (parts.last == 0) return "/";
  return parts.trimmed.substr(0, parts.last);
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

bool sameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat first {};
  struct stat second {};
  if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }
  return resolvedName(a) == resolvedName(b);
}

}  // namespace ppiterm
