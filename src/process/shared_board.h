#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "bus/simulated_board.h"
#include "bus/simulated_board_file.h"
#include "process/back_end.h"
#include "process/options.h"

namespace ppiterm {

// The simulated board in a file (--sim-state), shared by separate runs.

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

}  // namespace ppiterm
