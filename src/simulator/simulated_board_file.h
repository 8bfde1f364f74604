#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/file_ticket_lock.h"
#include "simulator/simulated_board.h"

namespace ppiterm {

// The state file could not be read or written, or holds no board. what() is
// one German UTF-8 line for the operator.
class StateFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The simulated board kept in a file, so that separate runs of the program
// see one board, also while they run at the same time.
//
// A run takes the board before it works on it and gives it back afterwards
// (once per operation: a command, one sample of a watch, a key's action on
// the screens, so that a run that watches a port sees what another run
// writes). Taking locks PATH.lock, so that no other run works on the board
// meanwhile, and reads PATH into the board; giving writes the board back if
// it changed and unlocks. The lock serves the runs in the order they asked
// (file_ticket_lock.h), and a run that ends in any way leaves it. The file is
// written whole or not at all: into a new file of a name no one else can take
// (PATH.tmp.XXXXXX, created exclusively in the same directory, locked while
// it is written), flushed to the disk, then renamed over PATH, so that a run
// killed at any moment leaves the previous board behind; the next save
// removes such a file of a run that has ended (only the caller's own regular
// files of that form that no live run holds, never through a link). Signals
// wait while a save runs, so that an end by a signal comes after it.
// The lock file is opened without following a symbolic link. An empty file
// holds a board from power-on; a file that is not a whole board in this
// format (damaged, cut short, or something else) is refused and left as it
// is; so is anything but a regular file.
//
// The format, one line each, bytes as two upper-case hex digits:
//   ppiterm-simulated-board 1
//   status-lines 78          the port's status lines (set with --sim-status)
//   data 00                  the port's data register
//   control 0C               the port's control register (bit 2: the board's /RESET)
//   address 00               the board's address latch
//   timeout 0                the port's EPP time-out flag
//   ic01 9B 00 00 00         control word and latches A, B, C of IC01
//   ic02 9B 00 00 00         the same of IC02
//   fault 4.3=0              a fault on the loopback cable (cable_fault.h), one
//                            line for each, none for a sound cable
class SimulatedBoardFile {
 public:
  // `statusLines` and `faults`, when given, are put on the board at every
  // take, overriding the file's. Opens (and creates) the lock file. Throws
  // StateFileError.
  SimulatedBoardFile(std::string path, std::optional<std::uint8_t> statusLines,
                     std::optional<std::vector<CableFault>> faults = std::nullopt);
  ~SimulatedBoardFile();
  SimulatedBoardFile(const SimulatedBoardFile&) = delete;
  SimulatedBoardFile& operator=(const SimulatedBoardFile&) = delete;

  enum class Take { kTaken, kBusy, kStopped };
  // Waits at most `patience` (0: only if free at once) while other runs hold the board or asked for
  // it first (kBusy after that); a signal that interrupts the wait ends it with kStopped when
  // `stopRequested` says so. Once taken, the board holds the file's state (or stays as it is when
  // there is no file yet). Throws StateFileError for a file that is refused or a lock that cannot
  // be used.
  Take take(SimulatedBoard& board, std::chrono::milliseconds patience,
            const std::function<bool()>& stopRequested = {});
  // Writes the board back if it changed since it was taken, then unlocks;
  // unlocks without writing when not taken. Throws StateFileError when the
  // file cannot be written (the previous one stays).
  void give(const SimulatedBoard& board);

  const std::string& path() const { return path_; }

  static std::string format(const SimulatedBoard::State& state);
  // The state a file's text holds; none unless the text is exactly format() of a state.
  static std::optional<SimulatedBoard::State> parse(std::string_view text);

 private:
  // The file's text, or none when there is no file.
  std::optional<std::string> readFile();
  // Removes what saves of runs that have ended left behind.
  void removeStaleTemporaries() const;

  std::string path_;
  std::optional<std::uint8_t> statusLines_;
  std::optional<std::vector<CableFault>> faults_;
  int lockFd_ = -1;
  std::unique_ptr<FileTicketLock> lock_;         // on lockFd_
  std::optional<SimulatedBoard::State> stored_;  // what the file holds, as taken
};

}  // namespace ppiterm
