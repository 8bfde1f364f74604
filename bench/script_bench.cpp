#include "script_bench.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/command_process.h"
#include "e2e/pty_session.h"

namespace ppiterm::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Each write is two accesses: the address byte and the data byte.
constexpr int kAccessesPerWrite = 2;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

ScriptFigure measureScripting(int calls) {
  // The simulated board without a state file on both sides: what is
  // measured is the program, not the file (real hardware keeps its state).
  const std::vector<std::string> base = {ppitermBinary(), "--simulate"};
  ScriptFigure figure;

  figure.separateCalls = calls;
  const Clock::time_point separateStart = Clock::now();
  for (int i = 0; i < calls; ++i) {
    std::vector<std::string> argv = base;
    argv.insert(argv.end(), {"write", "1", std::to_string(i % 256)});
    CommandResult result = runCommand({argv, {}});
    if (result.exitCode != 0) throw std::runtime_error("a separate call failed: " + result.err);
  }
  figure.separateAccessesPerSecond = kAccessesPerWrite * calls / secondsSince(separateStart);

  // Each line's answer is read before the next line is sent, as a program
  // that drives the board step by step does.
  figure.sessionLines = calls * 20;
  std::vector<std::string> argv = base;
  argv.push_back("session");
  CommandProcess session(CommandProcess::Launch{argv, {}}, CommandProcess::OpenInput{});
  const Clock::time_point sessionStart = Clock::now();
  for (int i = 0; i < figure.sessionLines; ++i) {
    session.send("write 1 " + std::to_string(i % 256) + "\n");
    if (!session.waitForLines(static_cast<std::size_t>(i) + 1)) {
      throw std::runtime_error("the session did not answer: " + session.err());
    }
  }
  figure.sessionAccessesPerSecond =
      kAccessesPerWrite * figure.sessionLines / secondsSince(sessionStart);
  session.closeInput();
  session.waitForExit();
  return figure;
}

}  // namespace ppiterm::bench
