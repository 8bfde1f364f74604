/*
 * Runs a command as a child process on three pipes and gathers what it prints, for tests that need
 * no terminal. Both constructors go through start(), which forks and keeps the parent's pipe ends.
 * Output is read solely in pump(), which the two wait functions call until their condition or
 * deadline is met. waitForExit() also reaps the child and sets status_, on which exitCode() and
 * the destructor depend.
 */
#include "e2e/command_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "e2e/pty_session.h"

namespace ppiterm {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

CommandProcess::CommandProcess(const Launch& launch, const std::string& input) {
  start(launch, input, false);
}

CommandProcess::CommandProcess(const Launch& launch, OpenInput) {
  start(launch, "", true);
}

void CommandProcess::send(std::string_view text) const {
  [[maybe_unused]] ssize_t written = write(inFd_, text.data(), text.size());
}

void CommandProcess::closeInput() {
  if (inFd_ >= 0) close(inFd_);
  inFd_ = -1;
}

void CommandProcess::start(const Launch& launch, const std::string& input, bool keepInput) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the child from holding the write end of its own standard input, which
  // would hide the end of input from it. The dup2 copies lack the flag and survive.
  check(pipe2(in, O_CLOEXEC) == 0 && pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0,
        "pipe2");
  std::vector<std::string> argv = launch.argv;
  // These point into the strings of argv, which must stay unchanged until execv.
  std::vector<char*> pointers;
  for (std::string& word : argv) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  pid_ = fork();
  check(pid_ >= 0, "fork");
  if (pid_ == 0) {
    setsid();  // no controlling terminal, as under cron or CI
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (const std::string& setting : launch.environment) {
      // Splits at the first equals sign: A=b=c sets A to b=c.
      const std::size_t equals = setting.find('=');
      setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    execv(pointers[0], pointers.data());
    // Unlike exit, this runs no handlers and flushes no buffers inherited from the test process.
    _exit(127);
  }
  // While the parent held a write end of the output pipes, read would never report their end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  outFd_ = out[0];
  errFd_ = err[0];
  // Small inputs fit the pipe; the program reads them when it wants.
  if (!input.empty()) {
    [[maybe_unused]] ssize_t written = write(in[1], input.data(), input.size());
  }
  if (keepInput) {
    inFd_ = in[1];
  } else {
    close(in[1]);
  }
}

CommandProcess::~CommandProcess() {
  // Once reaped, the pid may belong to another process, so it must not be signalled.
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (inFd_ >= 0) close(inFd_);
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

bool CommandProcess::pump(std::chrono::steady_clock::time_point deadline) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  nfds_t count = 0;
  pollfd* open = fds;
  // With only standard error left, polling starts at the second entry with a count of 1.
  if (outFd_ < 0) open = fds + 1;
  count = static_cast<nfds_t>((outFd_ >= 0) + (errFd_ >= 0));
  if (count == 0) return false;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() < 0) return true;
  // The count was rounded down; adding 1 avoids spinning with zero time-outs in the last
  // millisecond.
  if (poll(open, count, static_cast<int>(left.count()) + 1) <= 0) return true;
  for (nfds_t i = 0; i < count; ++i) {
    if (!open[i].revents) continue;
    char buffer[4096];
    ssize_t got = read(open[i].fd, buffer, sizeof buffer);
    bool isOut = open[i].fd == outFd_;
    if (got > 0) {
      (isOut ? out_ : err_).append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      close(open[i].fd);
      (isOut ? outFd_ : errFd_) = -1;
    }
  }
  return true;
}

bool CommandProcess::waitForLines(std::size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (outLines().size() < count) {
    if (std::chrono::steady_clock::now() >= deadline || !pump(deadline)) {
      return outLines().size() >= count;
    }
  }
  return true;
}

bool CommandProcess::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Draining comes first: a child blocked on a full pipe would never end.
  while (pump(deadline)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  int status = 0;
  for (;;) {
    // A child can close its outputs before it ends, so this polls to respect the deadline.
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(2000);
  }
  status_ = status;
  return true;
}

void CommandProcess::signal(int signo) const {
  kill(pid_, signo);
}

int CommandProcess::exitCode() const {
  // Stays -1 after the child's end too, until waitForExit() has reaped it.
  if (!status_) return -1;
  if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
  if (WIFSIGNALED(*status_)) return 128 + WTERMSIG(*status_);
  return -1;
}

std::vector<std::string> CommandProcess::outLines() const {
  std::vector<std::string> lines;
  std::istringstream in(out_);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  // For "a\nb" only a is returned.
  if (!out_.empty() && out_.back() != '\n') lines.pop_back();  // not whole yet
  return lines;
}

bool endsUnread(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    siginfo_t info{};
    // With WNOHANG, success may also mean that nothing has ended; si_pid then stays 0.
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(2000);
  }
}

CommandResult runPpiterm(const std::vector<std::string>& arguments, const std::string& input) {
  return runCommand({ppitermCommand(arguments), {}}, input);
}

CommandResult runCommand(const CommandProcess::Launch& launch, const std::string& input) {
  CommandProcess process(launch, input);
  // On a time-out the output so far is returned with -1, and the destructor kills the child.
  if (!process.waitForExit(10s)) return {-1, process.out(), process.err(), process.outLines()};
  return {process.exitCode(), process.out(), process.err(), process.outLines()};
}

}  // namespace ppiterm
