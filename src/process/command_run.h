#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/board_state.h"
#include "bus/epp_bus.h"
#include "bus/no_answer_count.h"
#include "bus/simulated_board.h"
#include "bus/simulated_board_file.h"
#include "process/back_end.h"
#include "process/command_line.h"
#include "process/options.h"

namespace ppiterm {

// The exit statuses of the commands.
inline constexpr int kStatusDone = 0;
inline constexpr int kStatusNoPort = 1;  // back end (or its state file) not usable
inline constexpr int kStatusBadCommand = 2;
inline constexpr int kStatusNoAnswer = 3;

// Everything the commands work with, so that tests can stand in for any of it.
struct CommandEnvironment {
  EppBus& bus;
  BoardState& board;
  const NoAnswerCount* noAnswers = nullptr;  // null: the back end cannot tell
  std::string portPlace;                     // "über /dev/parport0", for messages
  SimulatedBoardFile* boardFile = nullptr;   // with --sim-state
  SimulatedBoard* simulatedBoard = nullptr;  // with --sim-state
  bool json = false;
  // Writes one line of output; none when done, else the status to end with
  // (the reason is reported already).
  std::function<std::optional<int>(std::string_view line)> output;
  std::function<void(std::string_view message)> report;  // one message line, standard error
  // Sleeps; false when a stop signal ends the sleep (or came before it).
  std::function<bool(std::chrono::milliseconds)> pause;
  std::function<int()> stopSignal;   // the stop signal received, 0 while none
  std::function<std::string()> now;  // the time stamp of a watch line
};

// Runs the commands in order and returns the exit status: 0 when all are
// done (a watch ended by SIGINT, SIGTERM or SIGHUP included), 3 at the first
// access no board answered, 1 when the state file fails, 128 + n when ending
// signal n came during another command, while its output was blocked or
// during a watch for a signal other than those three (the commands after it
// do not run).
int runCommands(const std::vector<Command>& commands, CommandEnvironment& environment);

// The whole run of a command line with commands: parse them all, open the
// back end, run them. Returns the exit status.
int runCommandLine(const Options& options);

// Takes the simulated board from its file, waiting while another run holds
// it; after a second of waiting, says so through `report`. False when
// `pause` ends the wait. Throws StateFileError.
bool takeSharedBoard(SimulatedBoardFile& file, SimulatedBoard& board,
                     const std::function<bool(std::chrono::milliseconds)>& pause,
                     const std::function<void(std::string_view)>& report);

// For the screens with --sim-state: the board taken from its file for the
// whole run, waiting while another run holds it (`file` stays empty without
// the option). False when the file is refused, after the reason went to
// standard error.
bool takeBoardForScreens(const Options& options, const OpenBackEnd& backEnd,
                         std::unique_ptr<SimulatedBoardFile>& file);
// After the last screen: the board back into its file. False when it cannot
// be written, after the reason went to standard error.
bool giveBoardAfterScreens(SimulatedBoardFile* file, const OpenBackEnd& backEnd);

// "2024-05-01T12:00:00.123+02:00": now, local time (RFC 3339).
std::string timeStamp();

}  // namespace ppiterm
