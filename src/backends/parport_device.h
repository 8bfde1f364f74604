#pragma once

#include <string>

// What the kernel's parport layer shows of a port: its ppdev device node and
// its modes.
namespace ppiterm {

// The device node of the Linux ppdev driver (/dev/parportN: a character
// device with major number 99), told apart from every other file before it
// is opened, so that a wrong --device cannot open a disk, a tape or a
// watchdog (some devices act on the open alone).
//
// Opens `path` with `flags` (and O_NOFOLLOW, O_NONBLOCK, O_NOCTTY) if, with
// its symbolic links resolved, it names a ppdev device node, and checks the
// open descriptor again, so that a path swapped in between is not used.
// Returns the descriptor, or -1 with errno: ENOTTY for a file that is no
// ppdev device, else the error of the call that failed.
int openParportDevice(const char* path, int flags);

// The modes of a printer port as the Linux parport layer knows them
// (PARPORT_MODE_* in linux/parport.h; ppdev's PPGETMODES gives them, and
// /proc/sys/dev/parport/parportN/modes shows them as words).

// Whether the port does EPP in hardware (PARPORT_MODE_EPP). Without it ppdev
// falls back to a software emulation of EPP over the data, status and control
// registers, which a board that waits for the hardware's strobes never
// answers.
bool modesHaveEpp(unsigned int modes);

// The modes as the kernel's /proc file shows them: "PCSPP,TRISTATE,EPP".
std::string modesText(unsigned int modes);

// The /proc file that shows the modes of the port behind `device`
// (/dev/parport0: /proc/sys/dev/parport/parport0/modes; a device of another
// name: /proc/sys/dev/parport/*/modes).
std::string modesFile(const std::string& device);

// The operator's German message for an EPP cycle refused on a port without
// EPP: the cause (the firmware's mode of the printer port) and the fix.
std::string noEppText(const std::string& device, unsigned int modes);

}  // namespace ppiterm
