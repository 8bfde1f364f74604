#include "util/same_file.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <memory>

#include "util/output_link.h"

namespace ppiterm {
namespace {

// The path with its directory resolved (symlinks, "." and ".."); the
// last component as it is written. The words themselves where the
// directory cannot be resolved.
std::string resolvedName(const std::string& path) {
  std::string name = path;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  const std::size_t slash = name.find_last_of('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  std::unique_ptr<char, decltype(&free)> resolved(realpath(directoryOf(path).c_str(), nullptr),
                                                  &free);
  if (!resolved) return path;
  std::string result = resolved.get();
  if (result.back() != '/') result += '/';
  return result + last;
}

}  // namespace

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
