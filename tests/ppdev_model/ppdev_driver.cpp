#include "ppdev_driver.h"

#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "user_memory.h"

namespace ppdev_model {
namespace {

constexpr std::size_t kBufferSize = 1024;  // PP_BUFFER_SIZE
constexpr std::uint8_t kInitialControl = 0x0C;
// enum ieee1284_phase of linux/parport.h (not in the headers for programs).
constexpr int kPhaseForwardIdle = 1;
constexpr int kPhaseReverseIdle = 5;
// parport_pc's ctr_writable: without an interrupt the IRQ enable bit is
// never set.
constexpr std::uint8_t kWritableControl = 0xEF;
constexpr std::uint8_t kIrqEnable = 0x10;
constexpr std::int64_t kDefaultTimeoutUs = 5000000;  // pdev->timeout = 5 * HZ
constexpr std::int64_t kJiffiesPerSecond = 250;      // HZ of Debian's kernel

std::uint8_t writableControl(const PortState& port) {
  return static_cast<std::uint8_t>(kWritableControl | (port.irq ? kIrqEnable : 0));
}

// init_phase() of ppdev.c.
int initPhase(int mode) {
  const int base = mode & ~(IEEE1284_DEVICEID | IEEE1284_ADDR);
  return base == IEEE1284_MODE_NIBBLE || base == IEEE1284_MODE_BYTE ? kPhaseReverseIdle
                                                                    : kPhaseForwardIdle;
}
constexpr std::uint8_t kControlLines =
    PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD | PARPORT_CONTROL_INIT | PARPORT_CONTROL_SELECT;
constexpr std::uint8_t kDirectionBit = 0x20;
constexpr std::uint8_t kTimeoutBit = 0x01;
// The EPP idle state: no strobe asserted by control bits 0-3, INIT high; a
// read needs the data lines reversed as well.
constexpr std::uint8_t kEppIdle = PARPORT_CONTROL_INIT;
constexpr std::uint8_t kEppReadIdle = PARPORT_CONTROL_INIT | kDirectionBit;

// The attribute lets the compiler check the arguments against the format: argument 2 is the
// format, the values start at 3.
void say(Detail& detail, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Replaces the whole text, so a later call overwrites the plain command name ppIoctl put there.
// Text beyond the buffer is cut off and still ends in a null.
void say(Detail& detail, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(detail.text, sizeof detail.text, format, arguments);
  va_end(arguments);
}

void sayMore(Detail& detail, const char* format, ...) __attribute__((format(printf, 2, 3)));
void sayMore(Detail& detail, const char* format, ...) {
  // The text always ends within the buffer, so at least one byte is left for the terminator and
  // the size below cannot wrap. A full buffer simply takes no more text.
  const std::size_t used = std::strlen(detail.text);
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(detail.text + used, sizeof detail.text - used, format, arguments);
  va_end(arguments);
}

struct ModeName {
  int mode;
  const char* name;
};

constexpr ModeName kModeNames[] = {
    {IEEE1284_MODE_NIBBLE, "NIBBLE"}, {IEEE1284_MODE_BYTE, "BYTE"},
    {IEEE1284_MODE_COMPAT, "COMPAT"}, {IEEE1284_MODE_BECP, "BECP"},
    {IEEE1284_MODE_ECP, "ECP"},       {IEEE1284_MODE_ECPRLE, "ECPRLE"},
    {IEEE1284_MODE_ECPSWE, "ECPSWE"}, {IEEE1284_MODE_EPP, "EPP"},
    {IEEE1284_MODE_EPPSL, "EPPSL"},   {IEEE1284_MODE_EPPSWE, "EPPSWE"},
};

// "EPP", "EPP|ADDR", or the number for anything else.
const char* modeText(int mode, char (&buffer)[32]) {
  // The address flag is taken off for the lookup and put back as a suffix: 0x2040 gives base 0x40,
  // which prints as "EPP|ADDR".
  const int base = mode & ~IEEE1284_ADDR;
  for (const ModeName& entry : kModeNames) {
    if (entry.mode == base) {
      std::snprintf(buffer, sizeof buffer, "%s%s", entry.name,
                    (mode & IEEE1284_ADDR) ? "|ADDR" : "");
      return buffer;
    }
  }
  std::snprintf(buffer, sizeof buffer, "0x%X", static_cast<unsigned>(mode));
  return buffer;
}

// The comparison is exact: a mode that also carries IEEE1284_ADDR does not match, and terminate
// then uses its other branch.
bool isEpp(int mode) {
  return mode == IEEE1284_MODE_EPP || mode == IEEE1284_MODE_EPPSL || mode == IEEE1284_MODE_EPPSWE;
}

OpenFile* find(PortSession& session, std::uint32_t id) {
  // Id 0 marks a free slot, so without this test a search for 0 would return an unused entry.
  if (id == 0) return nullptr;
  for (OpenFile& file : session.state().files) {
    if (file.id == id) return &file;
  }
  return nullptr;
}

// parport_pc's frob_control: only the bits of `mask` change.
void frobControl(PortSession& session, std::uint8_t mask, std::uint8_t value, Origin origin) {
  PortState& port = session.state();
  const auto control =
      static_cast<std::uint8_t>(((port.control & ~mask) ^ value) & writableControl(port));
  session.outb(kControl, control, origin);
}

// clear_epp_timeout of parport_pc.
void clearEppTimeout(PortSession& session) {
  // Without a time-out, this one status read is the only access made.
  if (!(session.inb(kStatus, Origin::kDriver) & kTimeoutBit)) return;
  // Ports differ in what clears the flag: a second read, writing a one or writing a zero. The
  // sequence goes through all three.
  session.inb(kStatus, Origin::kDriver);
  const std::uint8_t status = session.inb(kStatus, Origin::kDriver);
  session.outb(kStatus, static_cast<std::uint8_t>(status | kTimeoutBit), Origin::kDriver);
  session.outb(kStatus, static_cast<std::uint8_t>(status & ~kTimeoutBit), Origin::kDriver);
  session.inb(kStatus, Origin::kDriver);
}

// One byte-wide EPP transfer after another until one times out; the count of
// those that went through.
std::size_t eppTransfer(PortSession& session, Register reg, std::uint8_t* bytes, std::size_t count,
                        bool reading) {
  const std::uint8_t control = session.state().control;
  const std::uint8_t needed = reading ? kEppReadIdle : kEppIdle;
  if ((control & (kControlLines | kDirectionBit)) != needed) {
    session.note("EPP %s cycle with control %02X (not %02X): the board sees no cycle",
                 reading ? "read" : "write", control, needed);
    if (reading) std::memset(bytes, 0xFF, count);
    return count;
  }
  std::size_t done = 0;
  for (; done < count; ++done) {
    if (reading) {
      bytes[done] = session.inb(reg, Origin::kCaller);
    } else {
      session.outb(reg, bytes[done], Origin::kCaller);
    }
    if (session.inb(kStatus, Origin::kDriver) & kTimeoutBit) {
      session.note("EPP time-out: no one answered the %s cycle",
                   reg == kEppAddress ? "address" : "data");
      clearEppTimeout(session);
      break;
    }
  }
  return done;
}

// parport_ieee1284_terminate: back to compatibility mode.
void terminate(PortSession& session) {
  PortState& port = session.state();
  char name[32];
  if (isEpp(port.mode)) {
    session.note("terminate from %s: INIT low for 50 us", modeText(port.mode, name));
    // INIT goes low here and high again in the next call, together with SELECT. This pulse is what
    // resets the board.
    frobControl(session, PARPORT_CONTROL_INIT, 0, Origin::kDriver);
    frobControl(session, PARPORT_CONTROL_SELECT | PARPORT_CONTROL_INIT,
                PARPORT_CONTROL_SELECT | PARPORT_CONTROL_INIT, Origin::kDriver);
  } else {
    session.note("terminate from %s: nSelectIn and nAutoFd handshake", modeText(port.mode, name));
    // SELECT is set and AUTOFD cleared, then AUTOFD is pulsed. The status reads in between keep
    // the order of the handshake, but their values are not tested, so this branch cannot fail or
    // wait.
    frobControl(session, PARPORT_CONTROL_SELECT | PARPORT_CONTROL_AUTOFD, PARPORT_CONTROL_SELECT,
                Origin::kDriver);
    session.inb(kStatus, Origin::kDriver);  // event 24: waits for nAck low
    frobControl(session, PARPORT_CONTROL_AUTOFD, PARPORT_CONTROL_AUTOFD, Origin::kDriver);
    session.inb(kStatus, Origin::kDriver);  // event 27: waits for nAck high
    frobControl(session, PARPORT_CONTROL_AUTOFD, 0, Origin::kDriver);
  }
  // Set on both branches whatever the lines showed; negotiate relies on starting from COMPAT after
  // this call.
  port.mode = IEEE1284_MODE_COMPAT;
}

// parport_negotiate: 0 in the mode, -1 when the peripheral does not answer
// (not IEEE 1284), 1 when it refuses. The board has no IEEE 1284 logic: its
// status lines do not move, so the handshake ends at event 2 or event 6.
int negotiate(PortSession& session, int mode) {
  PortState& port = session.state();
  if (port.mode == mode) return 0;
  // Only the address flag differs, as from EPP to EPP|ADDR. That selects another register for the
  // next cycles and needs no handshake.
  if ((port.mode & ~IEEE1284_ADDR) == (mode & ~IEEE1284_ADDR)) {
    port.mode = mode;
    return 0;
  }
  // A handshake starts from compatibility mode, so any other mode is ended first. For a request
  // for COMPAT that is already the whole job, hence the return below.
  if (port.mode != IEEE1284_MODE_COMPAT) terminate(session);
  if (mode == IEEE1284_MODE_COMPAT) return 0;

  char name[32];
  session.note("IEEE 1284 negotiation for %s", modeText(mode, name));
  frobControl(session, PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD | PARPORT_CONTROL_SELECT,
              PARPORT_CONTROL_SELECT, Origin::kDriver);
  // The direction bit is cleared so that the port drives the data lines before the mode byte is
  // put on them.
  frobControl(session, kDirectionBit, 0, Origin::kDriver);
  session.outb(kData, static_cast<std::uint8_t>(mode & 0xFF), Origin::kDriver);  // event 0
  frobControl(session, PARPORT_CONTROL_SELECT | PARPORT_CONTROL_AUTOFD, PARPORT_CONTROL_AUTOFD,
              Origin::kDriver);  // event 1
  constexpr std::uint8_t kEvent2Lines =
      PARPORT_STATUS_ERROR | PARPORT_STATUS_SELECT | PARPORT_STATUS_PAPEROUT | PARPORT_STATUS_ACK;
  const std::uint8_t status = session.inb(kStatus, Origin::kDriver);
  // The answer sought is ERROR, SELECT and PAPEROUT set with ACK clear, which is 38 under the mask
  // 78. A status of 78 still has ACK set, so the result is -1.
  if ((status & kEvent2Lines) != (kEvent2Lines & ~PARPORT_STATUS_ACK)) {
    // Puts SELECT and AUTOFD back to their compatibility levels; port.mode is still COMPAT at this
    // point.
    frobControl(session, PARPORT_CONTROL_SELECT | PARPORT_CONTROL_AUTOFD, PARPORT_CONTROL_SELECT,
                Origin::kDriver);
    session.note("no IEEE 1284 answer (event 2)");
    return -1;
  }
  // Events 3 and 4, then nAck never goes high again (event 6).
  frobControl(session, PARPORT_CONTROL_STROBE, PARPORT_CONTROL_STROBE, Origin::kDriver);
  frobControl(session, PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD, 0, Origin::kDriver);
  session.inb(kStatus, Origin::kDriver);
  session.note("mode not taken (event 6)");
  // The mode is COMPAT already, so this takes the non-EPP branch and serves to bring the control
  // lines back.
  terminate(session);
  return 1;
}

long registerDevice(PortSession& session, OpenFile& file) {
  PortState& port = session.state();
  bool othersRegistered = false;
  for (const OpenFile& other : port.files) {
    if (other.id != 0 && other.id != file.id && other.registered) othersRegistered = true;
  }
  if (port.exclusiveRegistered) {
    session.note("cannot register: another device has the port exclusively");
    return -ENXIO;
  }
  if (file.exclusive && othersRegistered) {
    session.note("cannot register exclusively: other devices are registered");
    return -ENXIO;
  }
  file.registered = 1;
  // init_state() of parport_pc: 0x0C, with the IRQ enable where the port
  // has an interrupt and the device an interrupt function (ppdev's has).
  file.savedControl = static_cast<std::uint8_t>(kInitialControl | (port.irq ? kIrqEnable : 0));
  file.timeoutUs = kDefaultTimeoutUs;
  if (file.exclusive) port.exclusiveRegistered = 1;
  return 0;
}

// parport_claim_or_block and the mode bookkeeping of PPCLAIM. A claim that
// has to wait joins the queue for the port (the kernel's waitlist); the
// release hands the port to the first in it (see handOn).
long claim(PortSession& session, OpenFile& file, bool again) {
  PortState& port = session.state();
  if (port.holder != 0 && port.holder != file.id) {
    // A new claim joins at the end, also when one cut short left the file in
    // the queue (parport_claim_or_block() sets dev->waiting anew).
    if (!again || file.waitingSince == 0) file.waitingSince = ++port.waitSequence;
    return kMustWait;
  }
  file.waitingSince = 0;
  port.holder = file.id;
  session.note("pid %d holds the port", static_cast<int>(file.pid));
  session.outb(kControl, static_cast<std::uint8_t>(file.savedControl & writableControl(port)),
               Origin::kDriver);
  file.claimed = 1;
  file.savedMode = port.mode;
  port.mode = file.mode;
  return 0;
}

// parport_release's hand-over: the port goes to the device that has waited
// longest, which then holds it whether or not it still waits (a claim that
// a signal ended stays in the kernel's queue); its claim completes when it
// calls again.
void handOn(PortSession& session) {
  PortState& port = session.state();
  OpenFile* next = nullptr;
  for (OpenFile& other : port.files) {
    // The smallest number belongs to the longest wait; zero means the file is not in the queue.
    if (other.id != 0 && other.waitingSince != 0 &&
        (!next || other.waitingSince < next->waitingSince)) {
      next = &other;
    }
  }
  // Callers have already set holder to 0, so with no one waiting nothing remains to be done.
  if (!next) {
    session.note("the port is free");
    return;
  }
  // Only the holder changes here. The file's claimed flag stays 0 until claim runs for it, so
  // until then its reads and writes are still refused.
  port.holder = next->id;
  session.note("the port goes to pid %d, which waited for it", static_cast<int>(next->pid));
}

// PPRELEASE's bookkeeping and parport_release.
void release(PortSession& session, OpenFile& file) {
  PortState& port = session.state();
  // The order matters: the file must take the port's current mode, which negotiation may have
  // changed, before the line below overwrites it.
  file.mode = port.mode;
  port.mode = file.savedMode;
  // Kept for this file's next claim, which writes it back to the register.
  file.savedControl = port.control;
  file.claimed = 0;
  if (port.holder == file.id) {
    port.holder = 0;
    handOn(session);
  }
}

void unregisterDevice(PortSession& session, OpenFile& file) {
  // A file can have asked for exclusive use without ever registering. Without this return, closing
  // it would clear the flag that belongs to another file.
  if (!file.registered) return;
  if (file.exclusive) session.state().exclusiveRegistered = 0;
  file.registered = 0;
}

// Reads or writes the argument of an ioctl; false (and EFAULT) if the
// address cannot be accessed.
template <typename T>
bool fetch(void* argument, T& value, Detail& detail, const char* name) {
  if (copyFromUser(&value, argument, sizeof value)) return true;
  // Replaces the command text with the address, as in "PPSETMODE @0x40" when a mode is passed by
  // value.
  say(detail, "%s @%p", name, argument);
  return false;
}

template <typename T>
bool deliver(void* argument, const T& value, Detail& detail, const char* name) {
  if (copyToUser(argument, &value, sizeof value)) return true;
  say(detail, "%s @%p", name, argument);
  return false;
}

struct CommandName {
  unsigned int command;
  const char* name;
};

constexpr CommandName kCommandNames[] = {
    {PPSETMODE, "PPSETMODE"},   {PPRSTATUS, "PPRSTATUS"},     {PPRCONTROL, "PPRCONTROL"},
    {PPWCONTROL, "PPWCONTROL"}, {PPFCONTROL, "PPFCONTROL"},   {PPRDATA, "PPRDATA"},
    {PPWDATA, "PPWDATA"},       {PPCLAIM, "PPCLAIM"},         {PPRELEASE, "PPRELEASE"},
    {PPYIELD, "PPYIELD"},       {PPEXCL, "PPEXCL"},           {PPDATADIR, "PPDATADIR"},
    {PPNEGOT, "PPNEGOT"},       {PPWCTLONIRQ, "PPWCTLONIRQ"}, {PPCLRIRQ, "PPCLRIRQ"},
    {PPSETPHASE, "PPSETPHASE"}, {PPGETTIME, "PPGETTIME"},     {PPSETTIME, "PPSETTIME"},
    {PPGETMODES, "PPGETMODES"}, {PPGETMODE, "PPGETMODE"},     {PPGETPHASE, "PPGETPHASE"},
    {PPGETFLAGS, "PPGETFLAGS"}, {PPSETFLAGS, "PPSETFLAGS"},
};

// Gives null for a number not in the table. The cases below that print the name all have an entry;
// a new one needs one too, since the name goes straight to a %s.
const char* commandName(unsigned int command) {
  for (const CommandName& entry : kCommandNames) {
    if (entry.command == command) return entry.name;
  }
  return nullptr;
}

// The commands that need no claim (the first switch of pp_do_ioctl).
long unclaimedCommand(PortSession& session, OpenFile& file, unsigned int command, void* argument,
                      Detail& detail, bool again, bool& handled) {
  PortState& port = session.state();
  const char* name = commandName(command);
  char text[32];
  handled = true;
  switch (command) {
    case PPCLAIM: {
      if (file.claimed) return -EINVAL;
      if (!file.registered) {
        const long registered = registerDevice(session, file);
        if (registered != 0) return registered;
      }
      return claim(session, file, again);
    }
    case PPEXCL:
      if (file.registered) return file.exclusive ? 0 : -EINVAL;  // too late
      file.exclusive = 1;
      return 0;
    case PPSETMODE: {
      int mode = 0;
      if (!fetch(argument, mode, detail, name)) return -EFAULT;
      say(detail, "%s %s", name, modeText(mode, text));
      file.mode = mode;
      file.phase = initPhase(mode);
      if (file.claimed) port.mode = mode;
      return 0;
    }
    case PPGETMODE: {
      const int mode = file.claimed ? port.mode : file.mode;
      if (!deliver(argument, mode, detail, name)) return -EFAULT;
      say(detail, "%s %s", name, modeText(mode, text));
      return 0;
    }
    case PPGETMODES: {
      const unsigned int modes = port.modes;
      if (!deliver(argument, modes, detail, name)) return -EFAULT;
      say(detail, "%s 0x%X", name, modes);
      return 0;
    }
    case PPSETPHASE: {
      int phase = 0;
      if (!fetch(argument, phase, detail, name)) return -EFAULT;
      say(detail, "%s %d", name, phase);
      file.phase = phase;  // not checked, as in the kernel
      return 0;
    }
    case PPGETPHASE:
      if (!deliver(argument, file.phase, detail, name)) return -EFAULT;
      say(detail, "%s %d", name, file.phase);
      return 0;
    case PPSETFLAGS: {
      int flags = 0;
      if (!fetch(argument, flags, detail, name)) return -EFAULT;
      say(detail, "%s 0x%X", name, static_cast<unsigned>(flags));
      file.flags = flags & PP_FLAGMASK;
      return 0;
    }
    case PPGETFLAGS:
      if (!deliver(argument, file.flags, detail, name)) return -EFAULT;
      say(detail, "%s 0x%X", name, static_cast<unsigned>(file.flags));
      return 0;
    default:
      handled = false;
      return 0;
  }
}

long claimedCommand(PortSession& session, OpenFile& file, unsigned int command, void* argument,
                    Detail& detail) {
  const char* name = commandName(command);
  std::uint8_t reg = 0;
  switch (command) {
    case PPRSTATUS:
      reg = session.inb(kStatus, Origin::kCaller);
      if (!deliver(argument, reg, detail, name)) return -EFAULT;
      say(detail, "%s %02X", name, reg);
      return 0;
    case PPRDATA:
      // With the data lines reversed the port reads the lines, which nothing
      // drives outside an EPP read cycle (pulled up: 0xFF), not its latch:
      // how parport_pc's parport_PS2_supported() tells a port that can
      // tristate (QEMU's host-port path asks this for its guest).
      if (session.state().control & kDirectionBit) {
        reg = 0xFF;
        session.note("data lines reversed: nothing drives them");
      } else {
        reg = session.inb(kData, Origin::kCaller);
      }
      if (!deliver(argument, reg, detail, name)) return -EFAULT;
      say(detail, "%s %02X", name, reg);
      return 0;
    case PPRCONTROL:
      reg = session.state().control & kControlLines;
      if (!deliver(argument, reg, detail, name)) return -EFAULT;
      say(detail, "%s %02X", name, reg);
      return 0;
    case PPYIELD:
      // parport_yield_blocking(): with another waiting, the port goes to it,
      // and this file waits for it again in the queue.
      if (!file.yielding) {
        bool others = false;
        for (const OpenFile& other : session.state().files) {
          others = others || (other.id != 0 && other.id != file.id && other.waitingSince != 0);
        }
        if (!others) return 0;
        release(session, file);
        file.yielding = 1;
      }
      if (claim(session, file, true) == kMustWait) return kMustWait;
      file.yielding = 0;
      return 0;
    case PPRELEASE:
      release(session, file);
      return 0;
    case PPWCONTROL:
      if (!fetch(argument, reg, detail, name)) return -EFAULT;
      say(detail, "%s %02X", name, reg);
      frobControl(session, kControlLines, static_cast<std::uint8_t>(reg & kControlLines),
                  Origin::kCaller);
      return 0;
    case PPWDATA:
      if (!fetch(argument, reg, detail, name)) return -EFAULT;
      say(detail, "%s %02X", name, reg);
      session.outb(kData, reg, Origin::kCaller);
      return 0;
    case PPFCONTROL: {
      ppdev_frob_struct frob{};
      if (!fetch(argument, frob, detail, name)) return -EFAULT;
      say(detail, "%s %02X %02X", name, frob.mask, frob.val);
      frobControl(session, frob.mask & kControlLines, frob.val & kControlLines, Origin::kCaller);
      return 0;
    }
    case PPDATADIR: {
      int reverse = 0;
      if (!fetch(argument, reverse, detail, name)) return -EFAULT;
      say(detail, "%s %d", name, reverse);
      frobControl(session, kDirectionBit, reverse ? kDirectionBit : 0, Origin::kCaller);
      return 0;
    }
    case PPNEGOT: {
      int mode = 0;
      char text[32];
      if (!fetch(argument, mode, detail, name)) return -EFAULT;
      say(detail, "%s %s", name, modeText(mode, text));
      switch (negotiate(session, mode)) {
        case 0:
          return 0;
        case -1:
          return -EIO;
        default:
          return -ENXIO;
      }
    }
    case PPWCTLONIRQ:
      if (!fetch(argument, reg, detail, name)) return -EFAULT;
      say(detail, "%s %02X", name, reg);
      file.irqctl = reg;
      file.irqresponse = 1;
      return 0;
    case PPCLRIRQ: {
      // No interrupt ever comes from the board: the count stays 0.
      const int count = file.irqc;
      if (!deliver(argument, count, detail, name)) return -EFAULT;
      say(detail, "%s %d", name, count);
      file.irqc -= count;
      return 0;
    }
    case PPGETTIME: {
      const std::int64_t time[2] = {file.timeoutUs / 1000000, file.timeoutUs % 1000000};
      if (!deliver(argument, time, detail, name)) return -EFAULT;
      say(detail, "%s %lld.%06lld", name, static_cast<long long>(time[0]),
          static_cast<long long>(time[1]));
      return 0;
    }
    case PPSETTIME: {
      std::int64_t time[2] = {};
      if (!fetch(argument, time, detail, name)) return -EFAULT;
      say(detail, "%s %lld.%06lld", name, static_cast<long long>(time[0]),
          static_cast<long long>(time[1]));
      // pp_set_timeout(): a negative part, microseconds from a second on, or
      // a time shorter than one jiffy are refused.
      if (time[0] < 0 || time[1] < 0 || time[1] >= 1000000) return -EINVAL;
      const std::int64_t us = time[0] * 1000000 + time[1];
      if (us < 1000000 / kJiffiesPerSecond) return -EINVAL;
      file.timeoutUs = us;
      return 0;
    }
    default:
      return -EINVAL;
  }
}

}  // namespace

long ppOpen(PortSession& session) {
  PortState& port = session.state();
  for (OpenFile& file : port.files) {
    if (file.id != 0) continue;
    file = OpenFile{};
    file.id = ++port.lastId;
    file.pid = session.pid();
    file.mode = IEEE1284_MODE_COMPAT;
    file.phase = kPhaseForwardIdle;
    file.savedMode = IEEE1284_MODE_COMPAT;
    return file.id;
  }
  return -ENFILE;
}

long ppIoctl(PortSession& session, std::uint32_t id, unsigned int command, void* argument,
             Detail& detail, bool again) {
  OpenFile* file = find(session, id);
  if (!file) return -EBADF;
  PortState& port = session.state();
  const char* name = commandName(command);
  if (name) {
    say(detail, "%s", name);
  } else {
    say(detail, "0x%08X", command);
  }
  // pp_ioctl() takes pp_do_mutex for every command; a claim that sleeps has it.
  if (port.mutexFile != 0 && port.mutexFile != id) return kMustWaitForMutex;
  bool handled = false;
  long result = unclaimedCommand(session, *file, command, argument, detail, again, handled);
  if (!handled && !file->claimed && !(command == PPYIELD && file->yielding)) {
    sayMore(detail, " (port not claimed)");
    result = -EINVAL;
  } else if (!handled) {
    result = claimedCommand(session, *file, command, argument, detail);
  }
  // A claim (or a yield) that has to wait sleeps with the mutex.
  if (result == kMustWait) {
    port.mutexFile = id;
    port.mutexPid = session.pid();
  } else if (port.mutexFile == id) {
    port.mutexFile = 0;
    port.mutexPid = 0;
  }
  return result;
}

void ppIoctlInterrupted(PortSession& session, std::uint32_t id) {
  PortState& port = session.state();
  if (port.mutexFile != id) return;
  port.mutexFile = 0;
  port.mutexPid = 0;
}

long ppRead(PortSession& session, std::uint32_t id, void* buffer, std::size_t count,
            bool nonBlocking, Detail& detail) {
  OpenFile* file = find(session, id);
  if (!file) return -EBADF;
  PortState& port = session.state();
  char text[32];
  say(detail, "%zu %s", count, modeText(port.mode, text));
  if (!file->claimed) return -EINVAL;
  if (count == 0) return 0;

  std::uint8_t bytes[kBufferSize];
  // A request for 4096 bytes is cut to 1024; the caller sees the smaller count as a short read.
  const std::size_t wanted = count < kBufferSize ? count : kBufferSize;
  long got = 0;
  // The flags are removed to choose the kind of transfer; the address flag is looked at again
  // below to choose the register.
  const int mode = port.mode & ~(IEEE1284_DEVICEID | IEEE1284_ADDR);
  if (mode == IEEE1284_MODE_EPP) {
    got = static_cast<long>(eppTransfer(
        session, (port.mode & IEEE1284_ADDR) ? kEppAddress : kEppData, bytes, wanted, true));
  } else if (mode == IEEE1284_MODE_COMPAT) {
    // parport_read tries BYTE mode (the port can tristate), then NIBBLE.
    if (negotiate(session, IEEE1284_MODE_BYTE) != 0 &&
        negotiate(session, IEEE1284_MODE_NIBBLE) != 0) {
      // Reached only when both reverse modes have failed; BYTE is tried first and NIBBLE only
      // after it.
      return -EIO;
    }
  } else {
    session.note("reverse transfer in %s: the board does not answer", modeText(port.mode, text));
  }
  // No data is never reported as 0 here, which a caller would take for end of file. A transfer cut
  // short after some bytes returns their count instead.
  if (got == 0) return nonBlocking ? -EAGAIN : kMustWait;
  if (!copyToUser(buffer, bytes, static_cast<std::size_t>(got))) return -EFAULT;
  // The log shows the first eight bytes at most.
  for (long i = 0; i < got && i < 8; ++i) sayMore(detail, " %02X", bytes[i]);
  return got;
}

long ppWrite(PortSession& session, std::uint32_t id, const void* buffer, std::size_t count,
             bool nonBlocking, Detail& detail) {
  OpenFile* file = find(session, id);
  if (!file) return -EBADF;
  PortState& port = session.state();
  if (!file->claimed) {
    say(detail, "%zu (port not claimed)", count);
    return -EINVAL;
  }
  long written = 0;
  const auto* from = static_cast<const std::uint8_t*>(buffer);
  detail.text[0] = '\0';
  // A count of 0 skips the loop and returns 0. A blocking write of 3000 bytes goes out as 1024,
  // 1024 and 952 if every cycle is answered.
  while (static_cast<std::size_t>(written) < count) {
    std::uint8_t bytes[kBufferSize];
    const std::size_t left = count - static_cast<std::size_t>(written);
    const std::size_t part = left < kBufferSize ? left : kBufferSize;
    if (!copyFromUser(bytes, from + written, part)) {
      sayMore(detail, "@%p", static_cast<const void*>(from + written));
      // Replaces the count of earlier pieces, so an address that fails midway gives EFAULT even
      // though bytes were already sent.
      written = -EFAULT;
      break;
    }
    // Logs up to eight bytes, from the first piece only, because written is no longer 0 after it.
    for (std::size_t i = 0; i < part && written == 0 && i < 8; ++i) {
      sayMore(detail, "%s%02X", i ? " " : "", bytes[i]);
    }
    long wrote = 0;
    const int mode = port.mode & ~(IEEE1284_DEVICEID | IEEE1284_ADDR);
    char text[32];
    if (mode == IEEE1284_MODE_EPP) {
      wrote = static_cast<long>(eppTransfer(
          session, (port.mode & IEEE1284_ADDR) ? kEppAddress : kEppData, bytes, part, false));
    } else if (mode == IEEE1284_MODE_COMPAT || mode == IEEE1284_MODE_NIBBLE ||
               mode == IEEE1284_MODE_BYTE) {
      // The reverse modes cannot send, so the port goes back to COMPAT before the printer protocol
      // starts.
      if (mode != IEEE1284_MODE_COMPAT) negotiate(session, IEEE1284_MODE_COMPAT);
      // Printer protocol: each byte waits for Busy to go away.
      frobControl(session, kDirectionBit, 0, Origin::kDriver);
      for (; static_cast<std::size_t>(wrote) < part; ++wrote) {
        // The register shows the Busy line inverted: bit 7 set means ready. A status of 78 has it
        // clear, so no byte is sent.
        if (!(session.inb(kStatus, Origin::kDriver) & PARPORT_STATUS_BUSY)) {
          session.note("printer protocol: Busy stays set, nothing sent");
          break;
        }
        // The byte must be on the data lines before STROBE is pulsed, since the pulse tells the
        // printer to take it.
        session.outb(kData, bytes[wrote], Origin::kCaller);
        frobControl(session, PARPORT_CONTROL_STROBE, PARPORT_CONTROL_STROBE, Origin::kDriver);
        frobControl(session, PARPORT_CONTROL_STROBE, 0, Origin::kDriver);
      }
    } else {
      session.note("write in %s (not modelled)", modeText(port.mode, text));
      wrote = -ENOSYS;
    }
    // A piece that sent nothing ends the write. Its result is returned only if nothing went out
    // before; otherwise the earlier count stands.
    if (wrote <= 0) {
      if (written == 0) written = wrote;
      break;
    }
    written += wrote;
    // A non-blocking write makes a single pass and returns what that sent, at most 1024 bytes.
    if (nonBlocking) break;
  }
  char text[32];
  sayMore(detail, " %s", modeText(port.mode, text));
  return written;
}

long ppRelease(PortSession& session, std::uint32_t id) {
  OpenFile* file = find(session, id);
  if (!file) return -EBADF;
  PortState& port = session.state();
  bool backToCompat = false;
  if (!file->claimed && file->registered && file->mode != IEEE1284_MODE_COMPAT) {
    // Released, but not in compatibility mode: claimed again to set that right.
    if (claim(session, *file, true) == kMustWait) return kMustWait;
    backToCompat = true;
  } else if (file->claimed && file->registered && port.mode != IEEE1284_MODE_COMPAT) {
    backToCompat = true;
  }
  if (backToCompat) {
    session.note("mode is not COMPAT at close: the driver negotiates back to it");
    negotiate(session, IEEE1284_MODE_COMPAT);
  }
  if (file->claimed && file->registered) release(session, *file);
  file->waitingSince = 0;
  if (port.holder == file->id) {
    // Handed the port while it no longer waited: unregistering gives it on.
    port.holder = 0;
    handOn(session);
  }
  unregisterDevice(session, *file);
  *file = OpenFile{};
  return 0;
}

bool releaseFilesOf(PortSession& session, pid_t pid) {
  // A claim of the process that slept with the mutex ended with it.
  if (session.state().mutexPid == pid) {
    session.state().mutexFile = 0;
    session.state().mutexPid = 0;
  }
  for (OpenFile& file : session.state().files) {
    if (file.id == 0 || file.pid != pid) continue;
    session.note("file %u left open: closed by the kernel", file.id);
    if (ppRelease(session, file.id) == kMustWait) return false;
  }
  return true;
}

}  // namespace ppdev_model
