#include "e2e/board_run.h"

#include <sstream>
#include <thread>

#include "support/hex_byte.h"

#ifndef PPITERM_TOOLS
#error "PPITERM_TOOLS must name the tools directory"
#endif

namespace ppiterm {
namespace {

constexpr const char* kDevice = "/dev/parport0";

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

}  // namespace

std::string boardName(Board board) {
  return board == Board::kSimulated ? "Simulated" : "PpdevModel";
}

BoardRun::BoardRun(Board board, Setup setup) : board_(board), setup_(setup) {}

std::vector<std::string> BoardRun::command() const {
  if (!model()) {
    return {ppitermBinary(), "--simulate", "--sim-status", "0x" + hexByte(setup_.statusLines),
            "--trace",       trace_.path()};
  }
  return {std::string(PPITERM_TOOLS) + "/with-ppdev-model",
          ppitermBinary(),
          "--device",
          kDevice,
          "--trace",
          trace_.path()};
}

std::vector<std::string> BoardRun::environment() const {
  if (!model()) return {};
  return {"PPDEV_MODEL_STATE=" + state_.path(), "PPDEV_MODEL_LOG=" + log_.path(),
          "PPDEV_MODEL_STATUS=0x" + hexByte(setup_.statusLines),
          std::string("PPDEV_MODEL_BOARD=") + (setup_.attached ? "attached" : "none")};
}

std::unique_ptr<PtySession> BoardRun::start(std::vector<std::string> arguments) const {
  std::vector<std::string> argv = command();
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return std::make_unique<PtySession>(PtySession::Options{argv, environment()});
}

std::vector<std::string> BoardRun::modelLog() const {
  std::vector<std::string> lines;
  for (const std::string& line : log_.lines()) lines.push_back(line.substr(line.find(' ') + 1));
  return lines;
}

std::vector<std::string> BoardRun::modelCalls() const {
  std::vector<std::string> calls;
  for (const std::string& line : modelLog()) {
    if (line.empty() || line[0] == ' ') continue;
    std::vector<std::string> parts = words(line);
    const bool hasDescriptor =
        parts[0] == "ioctl" || parts[0] == "read" || parts[0] == "write" || parts[0] == "close";
    std::string call = parts[0];
    for (std::size_t i = hasDescriptor ? 2 : 1; i < parts.size(); ++i) call += " " + parts[i];
    calls.push_back(call);
  }
  return calls;
}

std::vector<std::string> BoardRun::boardAccesses() const {
  std::vector<std::string> accesses;
  for (const std::string& line : modelLog()) {
    if (line.rfind("  port ", 0) == 0) accesses.push_back(line.substr(7));
  }
  return accesses;
}

::testing::AssertionResult BoardRun::endSeenByModel(const PtySession& session) const {
  const std::string end = std::to_string(session.pid()) + " exit";
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& line : log_.lines()) {
      if (line == end) return ::testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(10ms);
  }
  std::string log;
  for (const std::string& line : log_.lines()) log += "  " + line + "\n";
  return ::testing::AssertionFailure()
         << "the model has not seen the end of process " << session.pid() << "; its log:\n"
         << log;
}

}  // namespace ppiterm
