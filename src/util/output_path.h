#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>

// The paths the program writes its outputs to (a trace, a waveform dump):
// the kinds of file that may take them, the symlinks they are not followed
// through, and whether two of them name one file.
namespace ppiterm {

// Whether a file of this type may take what the program writes as it goes:
// a regular file, a FIFO or a character device such as a terminal. nullptr
// where it may; otherwise the kind refused, named for the operator ("ein
// Verzeichnis"), so that a typo never makes a disk, a directory or a socket
// the output.
const char* refusedOutputKind(mode_t mode);

// Whether an output may be written through the symlink its path ends in:
// the rule of the kernel's fs.protected_symlinks, kept by the program itself
// where the kernel has it off (as many containers do). In a sticky directory
// that others may write (/tmp), a link is followed only when it belongs to
// the one who follows it or to the directory's owner; anyone could have
// planted any other, to make root write into a file of the link's choosing.
// Elsewhere any link is followed.
bool mayFollowLink(const struct stat& directory, uid_t linkOwner, uid_t follower);

// The directory that holds the last component of `path`, for the rule:
// "." for a bare name, "/" for a name in the root.
std::string directoryOf(const std::string& path);

// How an output path ends, as the rule sees it; a link on the way to it
// (a directory of the path) that the rule forbids refuses it too. Only the
// path's own words are looked at, not the paths that links on it point to.
enum class OutputLink {
  kNone,     // no symlink: open it with O_NOFOLLOW, so that none comes in between
  kFollow,   // a symlink the rule lets the program follow
  kRefused,  // a symlink the rule forbids
};

// The look at `path` before it is opened, with `lstat` and `stat` as libc
// has them (the seam of a test), for `follower` (the effective user).
OutputLink lookAtOutputLink(const std::string& path,
                            const std::function<int(const char*, struct stat*)>& lstat,
                            const std::function<int(const char*, struct stat*)>& stat,
                            uid_t follower);

// The end of the operator's message for a refused link, after "Die
// Protokolldatei PATH " or "Die VCD-Datei PATH ".
inline constexpr const char* kRefusedLinkText =
    "führt über einen symbolischen Link in einem Verzeichnis, in das andere schreiben dürfen, "
    "der weder Ihnen noch dem Besitzer des Verzeichnisses gehört; das Programm folgt ihm nicht";

// Whether two paths name one file: the same device and inode where both
// exist, else the same name once the directories are resolved ("b",
// "./b" and "/work/b" in /work), so that a file that does not exist yet is
// caught too. Paths whose directory cannot be resolved compare by their
// words.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace ppiterm
