#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace ppiterm {

// The two ways an end-to-end run reaches a board: the simulated back end, and
// the ppdev back end (the program's default) through its real system calls,
// answered by the driver model (tools/with-ppdev-model) with the same
// simulated board behind it.
enum class Board { kSimulated, kPpdevModel };

std::string boardName(Board board);
inline void PrintTo(Board board, std::ostream* out) {
  *out << boardName(board);
}

// One board for one or more runs of the program, with what the runs leave
// to look at: the program's trace, and for the model its log.
class BoardRun {
 public:
  struct Setup {
    std::uint8_t statusLines = 0x78;
    bool attached = true;  // false: nothing on the port (--sim-board none)
    // The port's modes as /proc shows them (the model only): "PCSPP,TRISTATE"
    // is a port without EPP; empty: the model's own, with EPP.
    const char* modes = "";
  };

  explicit BoardRun(Board board) : BoardRun(board, Setup{}) {}
  // `cableFaults` ("4.3=0") go on the loopback cable: --sim-fault, or
  // PPDEV_MODEL_FAULTS for the model.
  BoardRun(Board board, Setup setup, std::vector<std::string> cableFaults = {});

  // ppiterm on the board with --trace, then `arguments`.
  std::unique_ptr<PtySession> start(std::vector<std::string> arguments = {}) const;
  // The same program as a command line for /bin/sh -c "... 2>FILE" and the
  // like: the words before ppiterm's own arguments.
  std::vector<std::string> command() const;
  std::vector<std::string> environment() const;

  Board board() const { return board_; }
  bool model() const { return board_ == Board::kPpdevModel; }
  const TempFile& trace() const { return trace_; }

  // The model's log without the process ids: every call with its answer
  // ("ioctl 5 PPCLAIM = 0") and, indented, what it did on the port.
  std::vector<std::string> modelLog() const;
  // The calls alone, without their descriptor: "ioctl PPRELEASE = 0".
  std::vector<std::string> modelCalls() const;
  // The same for each process that used the model, in the order they came.
  std::vector<std::vector<std::string>> modelCallsByProcess() const;
  // The register accesses the board saw on the program's behalf, in the
  // trace's form ("W 37B EB"), without those the driver made on its own and
  // those of the back end's own control calls, which the trace does not show
  // (the EPP idle state through PPFCONTROL, the data lines' direction
  // through PPDATADIR).
  std::vector<std::string> boardAccesses() const;
  // The witness of sharing in the model's log: every access a program made
  // on the board came while that program held the port (between its claim
  // and its release), and each address cycle is followed by the same
  // program's data cycle, no other program's access between them (only the
  // same program's turn of the data lines for a read). `holders`
  // is at least how many processes held the port in turn.
  ::testing::AssertionResult accessesWithinClaims(int holders = 1) const;
  // The model's launch of another program (not ppiterm) on the same port.
  std::vector<std::string> modelCommand(std::vector<std::string> argv) const;
  // Waits until the model has done what the kernel does when the process of
  // `session` ends (closing what it left open).
  ::testing::AssertionResult endSeenByModel(const PtySession& session) const;
  // Waits until the model has seen the end of every process that opened the
  // device.
  ::testing::AssertionResult everyEndSeenByModel() const;

 private:
  ::testing::AssertionResult endsSeen(const std::function<bool()>& seen,
                                      const std::string& what) const;

  Board board_;
  Setup setup_;
  std::vector<std::string> cableFaults_;
  TempFile trace_;
  TempFile state_;
  TempFile log_;
};

}  // namespace ppiterm
