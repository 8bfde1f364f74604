#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "simulator/simulated_board.h"

namespace ppdev_model {

inline constexpr int kMaxOpenFiles = 64;
inline constexpr std::uint16_t kBase = 0x378;

// The registers of the port, as offsets from its base.
enum Register : std::uint8_t {
  kData = 0,
  kStatus = 1,
  kControl = 2,
  kEppAddress = 3,
  kEppData = 4
};

// Who asked for an access, for the log: the caller's own request, or the
// driver on its own account (claims, time-out checks, the EPP terminate).
enum class Origin { kCaller, kDriver };

// ppdev's state of one open file of the device: its struct pp_struct and the
// parport device registered for it at the first claim.
struct OpenFile {
  std::uint32_t id;  // 0: the slot is free
  std::int32_t pid;  // the process that opened it
  std::uint8_t registered;
  std::uint8_t exclusive;  // PPEXCL was given
  std::uint8_t claimed;
  std::uint8_t savedControl;   // saved by the last release, restored by the next claim
  std::int32_t mode;           // pp->state.mode: kept while the port is not claimed
  std::int32_t savedMode;      // the port's mode before this file claimed it
  std::uint32_t waitingSince;  // its place in the queue for the port; 0: not waiting
  std::int32_t phase;          // pp->state.phase
  std::int32_t flags;          // the PP_FLAGMASK bits of PPSETFLAGS
  std::uint8_t irqctl;         // PPWCTLONIRQ's value, written at the next interrupt
  std::uint8_t irqresponse;
  std::uint8_t yielding;   // PPYIELD gave the port away and waits for it again
  std::int32_t irqc;       // interrupts counted since the last PPCLRIRQ
  std::int64_t timeoutUs;  // pdev->timeout (PPGETTIME, PPSETTIME)
};

// The port, its board and every file open on it, shared by all processes
// that use the model: the kernel's view of one /dev/parportN.
struct PortState {
  char magic[8];
  std::uint32_t journalLength;  // board accesses recorded so far
  std::uint32_t lastId;
  std::uint8_t statusLines;
  std::uint8_t boardAttached;
  std::uint8_t control;  // the driver's copy of the control register (what it last wrote)
  std::uint8_t exclusiveRegistered;
  std::uint32_t holder;        // id of the file that has the port claimed; 0: none
  std::uint32_t waitSequence;  // the last place given in the queue for the port
  std::int32_t mode;           // the port's IEEE 1284 mode
  std::uint32_t modes;         // port->modes, the PARPORT_MODE_* bits PPGETMODES gives
  // ppdev's one mutex over every ioctl (pp_do_mutex): the file whose PPCLAIM
  // sleeps holding it, and its process; 0: no claim sleeps.
  std::uint32_t mutexFile;
  std::int32_t mutexPid;
  std::uint8_t irq;  // the port has an interrupt (PPDEV_MODEL_IRQ)
  OpenFile files[kMaxOpenFiles];
  char cableFaults[256];  // the faults on the board's loopback cable: "4.3=0 4.5=open"
};

// The configuration read from the environment when the device is opened.
struct ModelConfig {
  const char* statePath;  // null: the port lives only as long as the process
  const char* logPath;    // null: no log
  std::uint8_t statusLines;
  bool boardAttached;
  const char* cableFaults;  // null: a sound cable
  std::uint32_t modes;      // the PARPORT_MODE_* bits of a new port
  bool irq;                 // a new port has an interrupt
};

// One process's handle on a shared port: the state file, the log, and its own
// replica of the board, brought up to date from the journal of board accesses
// in the state file before each use. (The board cannot be shared as memory,
// so every process replays what the others did to it.)
class SharedPort {
 public:
  SharedPort() = default;
  ~SharedPort();
  SharedPort(const SharedPort&) = delete;
  SharedPort& operator=(const SharedPort&) = delete;

  // Opens (and if need be creates) the state; false with errno on failure
  // (EINVAL for cable faults that are not understood, after a line on
  // standard error).
  bool open(const ModelConfig& config);
  bool matches(const ModelConfig& config) const;

  int stateFd() const { return stateFd_; }
  // A new open file description of the state, as a program's descriptor of
  // the device: flock on it locks the device node for every process that
  // opens the same port, as flock on /dev/parportN does (the driver knows
  // nothing of it).
  int openDevice(int flags) const;
  // The process whose end is watched for this port (see exit_watch.h).
  pid_t watchedPid() const { return watchedPid_; }
  void setWatchedPid(pid_t pid) { watchedPid_ = pid; }
  int logFd() const { return logFd_; }
  // Opens the state file afresh, so that this process's lock on it is its
  // own and not shared with the process it was forked from.
  void reopenState();

 private:
  friend class PortSession;

  int stateFd_ = -1;
  pid_t stateOwner_ = 0;  // the process that opened stateFd_ (its lock is that process's)
  int logFd_ = -1;
  pid_t watchedPid_ = 0;
  char statePath_[4096] = {};
  char logPath_[4096] = {};
  std::uint8_t initialStatus_ = 0;
  bool initialBoard_ = true;
  std::uint32_t initialModes_ = 0;
  bool initialIrq_ = false;
  char initialFaults_[256] = {};
  std::uint32_t replayed_ = 0;
  std::unique_ptr<ppiterm::SimulatedBoard> board_;
};

// Exclusive use of the shared port for one call: signals held back (as the
// kernel finishes a call before a handler runs), the state file locked, the
// board brought up to date. The log lines gathered during the call are
// written as one block when the session ends, the call's own line first.
class PortSession {
 public:
  explicit PortSession(SharedPort& port, pid_t pid);
  ~PortSession();
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;

  PortState& state() { return state_; }
  pid_t pid() const { return pid_; }

  std::uint8_t inb(Register reg, Origin origin);
  void outb(Register reg, std::uint8_t value, Origin origin);

  // The line of the call itself; the lines of what happened inside it.
  void call(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void note(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Drops what was noted so far (a retried attempt of a blocking call).
  void forgetNotes() { notesLength_ = 0; }

 private:
  void append(char* buffer, std::size_t& length, std::size_t size, const char* prefix,
              const char* format, va_list arguments);
  void record(char kind, Register reg, std::uint8_t value);

  SharedPort& port_;
  pid_t pid_;
  sigset_t savedMask_;
  PortState state_{};
  char callLine_[512] = {};
  std::size_t callLength_ = 0;
  char notes_[8192] = {};
  std::size_t notesLength_ = 0;
};

}  // namespace ppdev_model
