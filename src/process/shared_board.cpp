#include "process/shared_board.h"

#include <time.h>

#include "process/error_report.h"

namespace ppiterm {
namespace {

using namespace std::chrono_literals;

constexpr auto kLockRetry = 20ms;
constexpr auto kLockPatience = 1s;

}  // namespace

bool takeSharedBoard(SimulatedBoardFile& file, SimulatedBoard& board,
                     const std::function<bool(std::chrono::milliseconds)>& pause,
                     const std::function<void(std::string_view)>& report) {
  std::chrono::milliseconds waited{0};
  bool told = false;
  while (!file.tryTake(board)) {
    if (!told && waited >= kLockPatience) {
      report(
          "Die simulierte Karte in " + file.path() +
          " wird von einem anderen Aufruf von ppiterm benutzt; das Programm wartet, bis sie frei "
          "ist.");
      told = true;
    }
    if (!pause(kLockRetry)) return false;
    waited += kLockRetry;
  }
  return true;
}

bool takeBoardForScreens(const Options& options, const OpenBackEnd& backEnd,
                         std::unique_ptr<SimulatedBoardFile>& file) {
  if (!options.simulatedStateFile || !backEnd.simulatedBoard) return true;
  auto sleep = [](std::chrono::milliseconds duration) {
    // A signal ends the program through its handlers.
    timespec time{0, static_cast<long>(duration.count()) * 1'000'000};
    nanosleep(&time, nullptr);
    return true;
  };
  const bool taken =
      reportingFailures([&] {
        file = std::make_unique<SimulatedBoardFile>(
            *options.simulatedStateFile, options.simulatedStatus, options.simulatedFaults);
        return takeSharedBoard(*file, *backEnd.simulatedBoard, sleep, reportError);
      }).has_value();
  if (!taken) file.reset();
  return taken;
}

bool giveBoardAfterScreens(SimulatedBoardFile* file, const OpenBackEnd& backEnd) {
  if (!file) return true;
  return reportingFailures([&] {
           file->give(*backEnd.simulatedBoard);
           return true;
         })
      .has_value();
}

}  // namespace ppiterm
