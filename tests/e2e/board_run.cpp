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

BoardRun::BoardRun(Board board, Setup setup, std::vector<std::string> cableFaults)
    : board_(board), setup_(setup), cableFaults_(std::move(cableFaults)) {}

std::vector<std::string> BoardRun::command() const {
  if (!model()) {
    std::vector<std::string> words = {ppitermBinary(), "--simulate",
                                      "--sim-status",  "0x" + hexByte(setup_.statusLines),
                                      "--trace",       trace_.path()};
    for (const std::string& fault : cableFaults_) words.insert(words.end(), {"--sim-fault", fault});
    if (!setup_.attached) words.insert(words.end(), {"--sim-board", "none"});
    return words;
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
  std::string faults;
  for (const std::string& fault : cableFaults_) faults += (faults.empty() ? "" : " ") + fault;
  std::vector<std::string> variables = {
      "PPDEV_MODEL_STATE=" + state_.path(), "PPDEV_MODEL_LOG=" + log_.path(),
      "PPDEV_MODEL_STATUS=0x" + hexByte(setup_.statusLines),
      std::string("PPDEV_MODEL_BOARD=") + (setup_.attached ? "attached" : "none"),
      "PPDEV_MODEL_FAULTS=" + faults};
  if (*setup_.modes) variables.push_back(std::string("PPDEV_MODEL_MODES=") + setup_.modes);
  return variables;
}

std::vector<std::string> BoardRun::modelCommand(std::vector<std::string> argv) const {
  argv.insert(argv.begin(), std::string(PPITERM_TOOLS) + "/with-ppdev-model");
  return argv;
}

::testing::AssertionResult BoardRun::accessesWithinClaims(int holders) const {
  std::string holder;     // the pid holding the port, empty while none does
  std::string addressBy;  // the pid whose address cycle awaits its data cycle
  std::vector<std::string> turns;
  int number = 0;
  bool turnAround = false;  // the accesses of a call that only turns the data lines around
  for (const std::string& line : log_.lines()) {
    ++number;
    const std::vector<std::string> parts = words(line);
    if (parts.size() < 3) continue;
    const std::string& pid = parts[0];
    const bool call = line[line.find(' ') + 1] != ' ';
    if (call) turnAround = parts.size() >= 4 && parts[3] == "PPDATADIR";
    auto failure = [&](const std::string& what) {
      return ::testing::AssertionFailure()
             << "log line " << number << " (" << line << "): " << what;
    };
    if (call && parts[1] == "ioctl" && parts.size() >= 6 && parts[3] == "PPCLAIM" &&
        parts[4] == "=" && parts[5] == "0") {
      if (!holder.empty()) return failure("claimed while " + holder + " holds the port");
      holder = pid;
      if (turns.empty() || turns.back() != pid) turns.push_back(pid);
    } else if (call && parts[1] == "ioctl" && parts.size() >= 4 && parts[3] == "PPRELEASE") {
      if (holder == pid) holder.clear();
    } else if (call && parts[1] == "exit" && holder == pid) {
      holder.clear();  // the kernel releases what an ending process held
    } else if (!call && parts[1] == "port" && parts.size() >= 4) {
      if (pid != holder) return failure("an access outside the program's claim");
      // An EPP read turns the data lines around between its address and
      // its data cycle, as the kernel's own EPP reads do.
      if (turnAround && addressBy == pid) continue;
      if (!addressBy.empty() && parts[3] != "37C") {
        return failure("the address cycle of " + addressBy + " has no data cycle");
      }
      addressBy = parts[3] == "37B" ? pid : "";
    }
  }
  if (static_cast<int>(turns.size()) < holders) {
    return ::testing::AssertionFailure()
           << turns.size() << " turns at the port, expected at least " << holders;
  }
  return ::testing::AssertionSuccess();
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
  for (const std::vector<std::string>& process : modelCallsByProcess()) {
    calls.insert(calls.end(), process.begin(), process.end());
  }
  return calls;
}

std::vector<std::vector<std::string>> BoardRun::modelCallsByProcess() const {
  std::vector<std::string> pids;
  std::vector<std::vector<std::string>> calls;
  for (const std::string& line : log_.lines()) {
    std::vector<std::string> parts = words(line);
    if (parts.size() < 2 || line[line.find(' ') + 1] == ' ') continue;  // not a call
    std::size_t process = 0;
    while (process < pids.size() && pids[process] != parts[0]) ++process;
    if (process == pids.size()) {
      pids.push_back(parts[0]);
      calls.emplace_back();
    }
    const bool hasDescriptor =
        parts[1] == "ioctl" || parts[1] == "read" || parts[1] == "write" || parts[1] == "close";
    std::string call = parts[1];
    for (std::size_t i = hasDescriptor ? 3 : 2; i < parts.size(); ++i) call += " " + parts[i];
    calls[process].push_back(call);
  }
  return calls;
}

std::vector<std::string> BoardRun::boardAccesses() const {
  std::vector<std::string> accesses;
  bool ownCall = false;
  for (const std::string& line : modelLog()) {
    if (line.rfind("  ", 0) != 0) {
      ownCall = line.find(" PPFCONTROL ") != std::string::npos ||
                line.find(" PPDATADIR ") != std::string::npos;
    } else if (line.rfind("  port ", 0) == 0 && !ownCall) {
      accesses.push_back(line.substr(7));
    }
  }
  return accesses;
}

::testing::AssertionResult BoardRun::endSeenByModel(const PtySession& session) const {
  const std::string end = std::to_string(session.pid()) + " exit";
  return endsSeen(
      [&] {
        for (const std::string& line : log_.lines()) {
          if (line == end) return true;
        }
        return false;
      },
      "the end of process " + std::to_string(session.pid()));
}

::testing::AssertionResult BoardRun::everyEndSeenByModel() const {
  return endsSeen(
      [&] {
        std::size_t opened = 0;
        std::size_t ended = 0;
        for (const std::vector<std::string>& calls : modelCallsByProcess()) {
          if (!calls.empty() && calls.front().rfind("open ", 0) == 0) ++opened;
          if (!calls.empty() && calls.back() == "exit") ++ended;
        }
        return opened > 0 && ended == opened;
      },
      "the end of every process");
}

::testing::AssertionResult BoardRun::endsSeen(const std::function<bool()>& seen,
                                              const std::string& what) const {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (seen()) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(10ms);
  }
  std::string log;
  for (const std::string& line : log_.lines()) log += "  " + line + "\n";
  return ::testing::AssertionFailure() << "the model has not seen " << what << "; its log:\n"
                                       << log;
}

}  // namespace ppiterm
