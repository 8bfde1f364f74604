#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "shared_port.h"

namespace ppdev_model {

// What Linux's ppdev driver, with the parport layer and parport_pc under it,
// does with each call on an open file of /dev/parportN, reduced to what a
// plain EPP board on a PC port can see. Each function runs inside a locked
// PortSession and answers as the kernel does: a count or 0, or -errno.
//
// - open records the file; nothing is registered on the port until the first
//   PPCLAIM, which registers a parport device for it (exclusively after
//   PPEXCL) and claims the port. Registering fails with ENXIO while another
//   device is registered exclusively, or when this one asks for exclusive use
//   and others are registered.
// - A claim restores the control register this file's device last saved
//   (0x0C before its first claim); a release saves it.
// - A claim while another file holds the port waits, in a queue; the
//   release hands the port to the file that has waited longest (which then
//   holds it even if a signal ended its wait, as in the kernel). The log
//   notes who holds the port from when, and when it is free.
// - PPSETMODE only records the mode. read and write work in that mode: EPP
//   with IEEE1284_ADDR for address cycles, EPP alone for data cycles; each
//   cycle is followed by the driver's status check, and a time-out is
//   cleared as parport_pc clears it. A cycle no one answers ends the
//   transfer: write returns what went through (0), read returns -EAGAIN when
//   non-blocking and otherwise asks to be tried again (the kernel retries
//   until a signal arrives). A read in compatibility mode starts an IEEE 1284
//   negotiation, which a plain board fails: -EIO.
// - PPWCONTROL and PPFCONTROL change control bits 0-3 only; PPRSTATUS reads
//   the status register as it is; PPRCONTROL answers from the driver's copy.
// - Closing a file whose mode is not COMPAT (claimed, or released in that
//   mode) negotiates back to COMPAT: from EPP that is the EPP terminate,
//   INIT low for a moment, which resets the board.
//
// Pointer arguments are read and written like copy_from_user and
// copy_to_user: an address the process cannot access gives EFAULT.

// A blocking call that has to wait (for the port, or for a board that does
// not answer): the caller sleeps, and tries again unless a signal came.
inline constexpr long kMustWait = -1000000;

// What a call did, in words for the log: "PPSETMODE EPP", "1 EPP 5A".
struct Detail {
  char text[160] = {};
};

long ppOpen(PortSession& session);  // the new file's id, or -errno
long ppIoctl(PortSession& session, std::uint32_t file, unsigned int command, void* argument,
             Detail& detail);
long ppRead(PortSession& session, std::uint32_t file, void* buffer, std::size_t count,
            bool nonBlocking, Detail& detail);
long ppWrite(PortSession& session, std::uint32_t file, const void* buffer, std::size_t count,
             bool nonBlocking, Detail& detail);
long ppRelease(PortSession& session, std::uint32_t file);

// What the kernel does with the files a process leaves open when it ends:
// closes them. False while one of them has to wait for the port.
bool releaseFilesOf(PortSession& session, pid_t pid);

}  // namespace ppdev_model
