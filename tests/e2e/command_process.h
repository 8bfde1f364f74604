#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "e2e/pty_session.h"

namespace ppiterm {

using namespace std::chrono_literals;

// ppiterm run with pipes and no terminal, as a shell script runs it: standard
// input from `input` (then closed), standard output and error collected.
class CommandProcess {
 public:
  explicit CommandProcess(const std::vector<std::string>& arguments, const std::string& input = "")
      : CommandProcess(Launch{ppitermCommand(arguments), {}}, input) {}
  // Any command line, with NAME=VALUE settings added to the environment.
  struct Launch {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
  };
  CommandProcess(const Launch& launch, const std::string& input);
  // With standard input left open, for send() and closeInput().
  struct OpenInput {};
  CommandProcess(const Launch& launch, OpenInput);
  ~CommandProcess();
  CommandProcess(const CommandProcess&) = delete;
  CommandProcess& operator=(const CommandProcess&) = delete;

  // Waits until standard output holds `count` lines; false on time-out or
  // when the program ended without them.
  bool waitForLines(std::size_t count, std::chrono::milliseconds timeout = 5s);
  // Waits for the end and collects the rest of the output; false on time-out.
  bool waitForExit(std::chrono::milliseconds timeout = 5s);
  void signal(int signo) const;
  // More standard input, and its end (with OpenInput).
  void send(std::string_view text) const;
  void closeInput();
  pid_t pid() const { return pid_; }

  // Exit code, 128 + n after signal n, -1 while running.
  int exitCode() const;
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  std::vector<std::string> outLines() const;

 private:
  // Reads what has come until `deadline`; false when both pipes are closed.
  bool pump(std::chrono::steady_clock::time_point deadline);

  void start(const Launch& launch, const std::string& input, bool keepInput);

  pid_t pid_ = -1;
  int inFd_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::optional<int> status_;
  std::string out_;
  std::string err_;
};

// Waits until process `pid` (a child of this one) has ended, without reading
// anything it wrote and without reaping it, so that its owner still can;
// false on time-out. For programs whose output nobody reads.
bool endsUnread(pid_t pid, std::chrono::milliseconds timeout = 5s);

// Runs ppiterm with `arguments` to its end (at most a few seconds).
struct CommandResult {
  int exitCode;
  std::string out;
  std::string err;
  std::vector<std::string> lines;
};
CommandResult runPpiterm(const std::vector<std::string>& arguments, const std::string& input = "");
CommandResult runCommand(const CommandProcess::Launch& launch, const std::string& input = "");

}  // namespace ppiterm
