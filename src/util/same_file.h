#pragma once

#include <string>

namespace ppiterm {

// Whether two paths name one file: the same device and inode where both
// exist, else the same name once the directories are resolved ("b",
// "./b" and "/work/b" in /work), so that a file that does not exist yet is
// caught too. Paths whose directory cannot be resolved compare by their
// words.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace ppiterm
