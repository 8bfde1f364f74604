#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_state.h"
#include "board/port_report.h"
#include "bus/epp_bus.h"
#include "commands/command.h"
#include "commands/output_files.h"
#include "process/exit_status.h"
#include "util/time_stamp.h"

namespace ppiterm {

// Everything the commands work with, so that tests can stand in for any of it.
struct CommandEnvironment {
  EppBus& bus;
  BoardState& board;
  std::string portPlace;  // "über /dev/parport0", for messages
  // With --sim-state: throws the StateFileError of a save of the board
  // that failed since the last look (program/shared_board.h); else null.
  std::function<void()> checkSaved = nullptr;
  // The files the options write (trace, state file), which no waveform
  // file of a watch may be.
  std::vector<OutputFile> outputs = {};
  bool json = false;
  std::string format;  // --format: each port's line in the operator's format
  // Writes one line of output; goes on, or ends the run (the reason is
  // reported already).
  std::function<CommandStep(std::string_view line)> output;
  // The same for text that does not end its line (a session's answer in
  // JSON: all the results of a line in one object on one line).
  std::function<CommandStep(std::string_view text)> outputPart;
  // Sends what output holds to its reader at once; null when it holds nothing.
  std::function<CommandStep()> flush;
  std::function<void(std::string_view message)> report;  // one message line, standard error
  // Sleeps until `deadline` on `clock`; false when a stop signal ends the
  // sleep (or came before it).
  std::function<bool(std::chrono::steady_clock::time_point deadline)> pauseUntil;
  std::function<int()> stopSignal;  // the stop signal received, 0 while none
  std::function<TimePoint()> now;   // the time of a watch or wait line
  // The time that the time-outs count, never set back.
  std::function<std::chrono::steady_clock::time_point()> clock;
};

// A moment as a line shows it: ISO 8601 and seconds since the epoch.
struct Stamp {
  std::string time;
  std::string seconds;
};

// The commands' way to the board and to their reader: what every command's
// run uses, around the environment.
class CommandContext {
 public:
  // Runs the commands of one line of a session: parsed as a line of a
  // command file (a refusal reported, status 2), then run in order. Returns
  // the line's status and, in `notRun`, the commands that did not run after
  // a failure. It lies above the table of commands, the session below it:
  // the runner (command_runner.h) gives it.
  using LineRunner = int (*)(CommandContext& context, std::string_view line,
                             std::vector<std::string>& notRun);

  CommandContext(CommandEnvironment& environment, LineRunner lineRunner)
      : env(environment), runLine_(lineRunner) {}

  CommandEnvironment& env;

  int runLine(std::string_view line, std::vector<std::string>& notRun) {
    return runLine_(*this, line, notRun);
  }

  // One operation on the board: a command, one sample of a watch, one step
  // of a wait. The port is claimed for `body` (on ppdev, and with
  // --sim-state the board taken from its file, waiting while another
  // program holds it) and given back after it. So no other program's access comes between the
  // accesses `body` makes: a transfer's address and data cycle, the initialisation, the read and
  // the write of a read-modify-write. A stop signal that ends the wait for the board gives
  // `whenStopped()`; a port another program holds too long is reported ("belegt") and gives
  // status 1. Throws StateFileError for a state file that is refused or cannot be written.
  CommandStep operation(const std::function<CommandStep()>& whenStopped,
                        const std::function<CommandStep()>& body);

  // Port PN's value, or none after the no-answer message.
  std::optional<std::uint8_t> read(int pn);

  // Whether the board answered every access `accesses` makes. Inside the
  // operation under way: it claims nothing itself.
  template <typename Accesses>
  bool answered(Accesses&& accesses) {
    BusOperation part(env.bus);
    accesses();
    return part.allAnswered();
  }

  // Reports that the board did not answer `what` ("Port 1 (IC01 Port A):
  // keine Antwort beim Lesen") and returns the status for it.
  int noAnswer(const std::string& what);

  // One line to the reader: a port's value (as text, JSON or the format of
  // --format), or any text.
  CommandStep report(const PortReport& value);
  CommandStep output(std::string_view line);
  // What a watch, a wait or a session line has written goes to its reader now.
  CommandStep flush();
  // Whether the output has ended the run (a reader that has gone, or an
  // output that cannot be written).
  bool outputEnded() const { return outputEnded_; }

  // Now, for a line.
  Stamp stamp() const;

  // "Port 4 (IC02 Port A)"
  static std::string portText(int pn);

 private:
  LineRunner runLine_;
  bool outputEnded_ = false;
};

}  // namespace ppiterm
