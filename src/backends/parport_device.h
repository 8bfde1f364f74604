#pragma once

// The device node of the Linux ppdev driver (/dev/parportN: a character
// device with major number 99), told apart from every other file before it
// is opened, so that a wrong --device cannot open a disk, a tape or a
// watchdog (some devices act on the open alone).
namespace ppiterm {

// Opens `path` with `flags` (and O_NOFOLLOW, O_NONBLOCK, O_NOCTTY) if, with
// its symbolic links resolved, it names a ppdev device node, and checks the
// open descriptor again, so that a path swapped in between is not used.
// Returns the descriptor, or -1 with errno: ENOTTY for a file that is no
// ppdev device, else the error of the call that failed.
int openParportDevice(const char* path, int flags);

}  // namespace ppiterm
