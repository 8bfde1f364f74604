/*
 * Brackets the use of a simulated board with taking it from its file and giving it back; a save
 * error that release() keeps comes out at the next claim() or checkSaved().
 */
#include "program/shared_board.h"

namespace ppiterm {
namespace {

std::string busyText(const std::string& path, std::chrono::milliseconds patience) {
  return portBusyText("die simulierte Karte in " + path,
                      "Sie ist belegt; ein anderes Programm hält sie", patience);
}

}  // namespace

SharedBoardPort::SharedBoardPort(std::unique_ptr<SimulatedPort> port,
                                 std::unique_ptr<SimulatedBoardFile> file)
    : port_(std::move(port)), file_(std::move(file)) {}

void SharedBoardPort::claim() {
  checkSaved();
  switch (file_->take(port_->board(), kClaimPatience, stopRequested_)) {
    case SimulatedBoardFile::Take::kTaken:
      return;
    case SimulatedBoardFile::Take::kBusy:
      throw PortBusyError(busyText(file_->path(), kClaimPatience));
    case SimulatedBoardFile::Take::kStopped:
      throw PortClaimInterrupted();
  }
}

void SharedBoardPort::release() {
  try {
    file_->give(port_->board());
  } catch (const StateFileError& error) {
    // The first failure stays until it is thrown; later ones do not replace it.
    if (!saveFailure_) saveFailure_ = error;
  }
}

void SharedBoardPort::checkSaved() {
  if (!saveFailure_) return;
  // Copied out before the reset, so that the failure is thrown only once.
  const StateFileError failure = *saveFailure_;
  saveFailure_.reset();
  throw failure;
}

}  // namespace ppiterm
