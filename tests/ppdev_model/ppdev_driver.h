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
// - Every ioctl runs under one mutex of the driver (pp_do_mutex, taken in
//   pp_ioctl()), and a PPCLAIM that waits for the port sleeps holding it: while
//   it sleeps, every other file's ioctl waits for the mutex, uninterruptibly
//   (D state), even the holder's PPSETMODE and PPRELEASE. read, write and
//   close do not take it.
// - A claim while another file holds the port waits, in a queue
//   (parport_claim_or_block()); the release hands the port to the file that
//   has waited longest, which then holds it even if a signal ended its wait:
//   a claim cut short stays in the queue, and a new PPCLAIM of that file goes
//   to its end again. The log notes who holds the port from when, and when it
//   is free.
// - PPSETMODE only records the mode (and sets the phase as init_phase()
//   does); PPSETPHASE, PPGETPHASE, PPSETFLAGS (the PP_FLAGMASK bits) and
//   PPGETFLAGS record and answer; PPWCTLONIRQ records its value, PPCLRIRQ
//   gives the interrupts counted (none come); PPGETTIME and PPSETTIME the
//   device's time-out (5 s, refused below one jiffy); PPYIELD gives the port
//   to a waiting file and waits for it again. With PPDEV_MODEL_IRQ the port
//   has an interrupt: the first claim writes 0x1C. read and write work in that mode: EPP
//   with IEEE1284_ADDR for address cycles, EPP alone for data cycles; each
//   cycle is followed by the driver's status check, and a time-out is
//   cleared as parport_pc clears it. A cycle no one answers ends the
//   transfer: write returns what went through (0), read returns -EAGAIN when
//   non-blocking and otherwise asks to be tried again (the kernel retries
//   until a signal arrives). A read in compatibility mode starts an IEEE 1284
//   negotiation, which a plain board fails: -EIO.
// - PPWCONTROL and PPFCONTROL change control bits 0-3 only, PPDATADIR bit 5
//   (the data lines' direction); PPRSTATUS reads the status register as it
//   is; PPRDATA the data register's latch, or with the data lines reversed
//   the lines, which nothing drives then (0xFF); PPRCONTROL answers from the
//   driver's copy.
// - An EPP cycle reaches the board only with the port in the EPP idle state,
//   control bits 0-3 at 0x04 (no strobe asserted by the control register),
//   and a read only with the data lines reversed as well (0x24): as on
//   QEMU's host-port path. Otherwise it completes without a time-out and
//   without the board: a write is lost, a read gives 0xFF.
// - Closing a file whose mode is not COMPAT (claimed, or released in that
//   mode) negotiates back to COMPAT: from EPP that is the EPP terminate,
//   INIT low for a moment, which resets the board.
//
// Pointer arguments are read and written like copy_from_user and
// copy_to_user: an address the process cannot access gives EFAULT.

// A blocking call that has to wait (for the port, or for a board that does
// not answer): the caller sleeps, and tries again unless a signal came.
inline constexpr long kMustWait = -1000000;
// An ioctl that has to wait for the driver's mutex: the caller sleeps and
// tries again, whatever signal comes.
inline constexpr long kMustWaitForMutex = -1000001;

// What a call did, in words for the log: "PPSETMODE EPP", "1 EPP 5A".
struct Detail {
  char text[160] = {};
};

long ppOpen(PortSession& session);  // the new file's id, or -errno
// `again`: the same call tried again after it had to wait (not a new call).
long ppIoctl(PortSession& session, std::uint32_t file, unsigned int command, void* argument,
             Detail& detail, bool again);
// A waiting ioctl that a signal ended: the mutex it slept with is given up.
void ppIoctlInterrupted(PortSession& session, std::uint32_t file);
long ppRead(PortSession& session, std::uint32_t file, void* buffer, std::size_t count,
            bool nonBlocking, Detail& detail);
long ppWrite(PortSession& session, std::uint32_t file, const void* buffer, std::size_t count,
             bool nonBlocking, Detail& detail);
long ppRelease(PortSession& session, std::uint32_t file);

// What the kernel does with the files a process leaves open when it ends:
// closes them. False while one of them has to wait for the port.
bool releaseFilesOf(PortSession& session, pid_t pid);

}  // namespace ppdev_model
