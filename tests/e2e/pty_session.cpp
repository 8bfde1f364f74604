#include "e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "util/utf8.h"

#ifndef PPITERM_BINARY
#error "PPITERM_BINARY must name the program under test"
#endif

namespace ppiterm {

namespace {

std::vector<std::string> environmentFor(const std::vector<std::string>& extra) {
  std::vector<std::string> environment = {
      "PATH=/usr/local/bin:/usr/bin:/bin",
      std::string("HOME=") + (std::getenv("HOME") ? std::getenv("HOME") : "/tmp"),
      "TERM=xterm-256color",
      "LANG=C.UTF-8",
  };
  // Sanitizer settings of the test run apply to the program as well.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  for (const std::string& entry : extra) {
    const std::string key = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (std::string& existing : environment) {
      if (existing.rfind(key, 0) == 0) {
        existing = entry;
        replaced = true;
      }
    }
    if (!replaced) environment.push_back(entry);
  }
  return environment;
}

std::vector<char*> cStrings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::size_t codePoints(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::chrono::milliseconds remaining(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0ms : left;
}

}  // namespace

PtySession::PtySession(Options options) : terminal_(options.rows, options.columns) {
  if (options.argv.empty()) throw std::invalid_argument("PtySession needs a program");
  std::vector<std::string> argv = options.argv;
  std::vector<std::string> environment = environmentFor(options.environment);
  std::vector<char*> argvPointers = cStrings(argv);
  std::vector<char*> environmentPointers = cStrings(environment);

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGWINCH}) {
      std::signal(signo, SIG_DFL);
    }
    execvpe(argvPointers[0], argvPointers.data(), environmentPointers.data());
    _exit(127);
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Answers of the emulated terminal (device attributes, cursor reports) and
  // the keys pressed on it go to the program like a real terminal's.
  terminal_.setAnswer([this](std::string_view bytes) { send(bytes); });
}

void PtySession::replaceAnswers(std::function<std::string(std::string_view)> answers) {
  terminal_.setAnswer(
      [this, answers = std::move(answers)](std::string_view bytes) { send(answers(bytes)); });
}

PtySession::~PtySession() {
  if (!status_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtySession::hangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  drained_ = true;
}

void PtySession::send(std::string_view bytes) {
  if (readsBeforeInput_ < 0 && !bytes.empty()) readsBeforeInput_ = readCalls();
  while (!bytes.empty()) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd entry{master_, POLLOUT, 0};
      poll(&entry, 1, 50);
    } else {
      return;  // the program has gone; its end is checked by the test
    }
  }
}

void PtySession::press(int key, int modifiers) {
  terminal_.press(key, modifiers);
}

void PtySession::feed(const char* bytes, std::size_t length) {
  output_.append(bytes, length);
  terminal_.feed(std::string_view(bytes, length));
}

// What was read from the terminal: fed on, except the idle marker.
void PtySession::take(const char* bytes, std::size_t length) {
  if (marker_.empty()) return feed(bytes, length);
  held_.append(bytes, length);
  const std::size_t found = held_.find(marker_);
  if (found != std::string::npos) {
    feed(held_.data(), found);
    const std::string after = held_.substr(found + marker_.size());
    marker_.clear();
    held_.clear();
    feed(after.data(), after.size());
    return;
  }
  // All but a tail that may be the marker's start.
  const std::size_t keep = std::min(held_.size(), marker_.size() - 1);
  feed(held_.data(), held_.size() - keep);
  held_.erase(0, held_.size() - keep);
}

// "syscr" of /proc/PID/io, counted when a read call returns; -1 where unknown.
long PtySession::readCalls() const {
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  std::string name;
  long value = -1;
  while (io >> name >> value) {
    if (name == "syscr:") return value;
  }
  return -1;
}

bool PtySession::waitsForInput() const {
  const std::string process = "/proc/" + std::to_string(pid_);
  // "NUMBER ARG1 ... ARG6 SP PC" while the program is blocked in a system call.
  std::ifstream call(process + "/syscall");
  std::string number, first, second;
  if (!(call >> number >> first >> second)) return false;
  const long callNumber = std::strtol(number.c_str(), nullptr, 10);
  const unsigned long nfdsOfPoll = std::strtoul(second.c_str(), nullptr, 16);
  const unsigned long nfdsOfSelect = std::strtoul(first.c_str(), nullptr, 16);
  bool waiting = callNumber == SYS_read || callNumber == SYS_epoll_pwait ||
                 (callNumber == SYS_ppoll && nfdsOfPoll > 0) ||
                 (callNumber == SYS_pselect6 && nfdsOfSelect > 0);  // no descriptor: a sleep
#ifdef SYS_poll
  waiting = waiting || (callNumber == SYS_poll && nfdsOfPoll > 0) ||
            (callNumber == SYS_select && nfdsOfSelect > 0) || callNumber == SYS_epoll_wait;
#endif
  if (!waiting) return false;  // a write, a sleep, running (no number), ...
  std::ifstream status(process + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // Signals pending for the thread or the process: the program has yet to take them.
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) {
      if (line.find_first_not_of("0\t ", 7) != std::string::npos) return false;
    }
    if (line.rfind("State:", 0) == 0 && line.find_first_not_of("\t ", 6) != line.find('S', 6)) {
      return false;  // not "S (sleeping)"
    }
  }
  return true;
}

bool PtySession::waitUntilIdle(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (readsBeforeInput_ >= 0) {
    const long before = readsBeforeInput_;
    const bool read = waitFor(
        [&] {
          const long now = readCalls();
          return now < 0 || before < 0 || now > before;
        },
        remaining(deadline));
    if (!read) return false;
    readsBeforeInput_ = -1;
  }
  for (;;) {
    if (!waitFor([this] { return waitsForInput(); }, remaining(deadline))) return false;
    // The program's bytes are in the terminal's buffer before its write
    // returns; the marker, written to the same side after them, comes after.
    static int serial = 0;
    marker_ =
        "\x1b[ppiterm-idle-" + std::to_string(getpid()) + "-" + std::to_string(++serial) + "]";
    const int slave = open(ptsname(master_), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
      throw std::runtime_error(std::string("open the terminal: ") + std::strerror(errno));
    const ssize_t written = write(slave, marker_.data(), marker_.size());
    close(slave);
    if (written != static_cast<ssize_t>(marker_.size())) {
      throw std::runtime_error("the idle marker could not be written");
    }
    const bool through = waitFor([this] { return marker_.empty(); }, remaining(deadline));
    if (!through) {
      feed(held_.data(), held_.size());
      marker_.clear();
      held_.clear();
      return false;
    }
    // Still asleep: nothing woke the program while the marker was on its way.
    if (waitsForInput()) return true;
  }
}

void PtySession::reap(bool wait) {
  if (status_ || pid_ <= 0) return;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  if (done == pid_) status_ = status;
}

bool PtySession::pump(std::chrono::steady_clock::time_point deadline) {
  bool gotData = false;
  if (!drained_) {
    pollfd entry{master_, POLLIN, 0};
    const auto wait = std::min<std::chrono::milliseconds>(remaining(deadline), 20ms);
    poll(&entry, 1, static_cast<int>(wait.count()));
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got > 0) {
        lastRead_ = std::chrono::steady_clock::now();
        take(buffer, static_cast<std::size_t>(got));
        gotData = true;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // EIO: every holder of the slave side has closed it.
      if (got == 0 || (got < 0 && errno == EIO)) drained_ = true;
      break;
    }
  } else {
    const auto wait = std::min<std::chrono::milliseconds>(remaining(deadline), 20ms);
    if (!status_) poll(nullptr, 0, static_cast<int>(wait.count()));
  }
  reap(false);
  return gotData;
}

bool PtySession::waitFor(const std::function<bool()>& condition,
                         std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<std::chrono::steady_clock::time_point> endSeen;
  for (;;) {
    if (condition()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (status_) {
      if (!endSeen) endSeen = now;
      // Output of a process that keeps the terminal open after the end is
      // not waited for long.
      if (drained_ || now - *endSeen > 300ms) return condition();
    }
    if (now >= deadline) return false;
    pump(deadline);
  }
}

bool PtySession::waitForText(int row, std::string_view text, int column,
                             std::chrono::milliseconds timeout) {
  return waitFor(
      [&] {
        if (column <= 0) return rowText(row).find(text) != std::string::npos;
        std::string shown;
        const int last = column + static_cast<int>(codePoints(text)) - 1;
        if (last > terminal_.columns()) return false;
        for (int c = column; c <= last; ++c) {
          const VTermScreenCell cell = terminal_.rawCell(row, c);
          utf8::append(shown, cell.chars[0] ? cell.chars[0] : U' ');
        }
        return shown == text;
      },
      timeout);
}

bool PtySession::waitForExit(std::chrono::milliseconds timeout) {
  waitFor([] { return false; }, timeout);
  return status_.has_value();
}

void PtySession::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto lastData = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline && !(status_ && drained_)) {
    if (pump(deadline)) {
      lastData = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastData >= quiet) {
      return;
    }
  }
}

void PtySession::signal(int signo) const {
  if (!status_ && pid_ > 0) kill(pid_, signo);
}

void PtySession::resize(int rows, int columns) {
  terminal_.resize(rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

bool PtySession::waitUntilStopped(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const std::string path = "/proc/" + std::to_string(pid_) + "/stat";
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(path);
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // pid (comm) state ...: the command name may hold blanks and parentheses.
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'T') {
      return true;
    }
    poll(nullptr, 0, 10);
  }
  return false;
}

void PtySession::writeAsAnotherProgram(std::string_view bytes) {
  terminal_.feed(bytes);
}

void PtySession::setTerminalModes(const termios& modes) const {
  if (tcsetattr(master_, TCSANOW, &modes) != 0) {
    throw std::runtime_error(std::string("tcsetattr: ") + std::strerror(errno));
  }
}

std::string PtySession::screenText() const {
  std::string text;
  for (int row = 1; row <= terminal_.rows(); ++row) {
    std::string line = rowText(row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += (row < 10 ? " " : "") + std::to_string(row) + "|" + line + "\n";
  }
  return text;
}

int PtySession::exitCode() const {
  if (!status_) return -1;
  if (WIFEXITED(*status_)) return WEXITSTATUS(*status_);
  if (WIFSIGNALED(*status_)) return 128 + WTERMSIG(*status_);
  return -1;
}

termios PtySession::terminalModes() const {
  termios modes{};
  if (tcgetattr(master_, &modes) != 0) {
    throw std::runtime_error(std::string("tcgetattr: ") + std::strerror(errno));
  }
  return modes;
}

std::string ppitermBinary() {
  return PPITERM_BINARY;
}

std::vector<std::string> ppitermCommand(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), ppitermBinary());
  return arguments;
}

TempFile::TempFile() {
  char name[] = "/tmp/ppiterm-e2e-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
  close(fd);
  path_ = name;
}

TempFile::~TempFile() {
  unlink(path_.c_str());
}

std::string TempFile::contents() const {
  std::ifstream in(path_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> TempFile::lines() const {
  std::vector<std::string> lines;
  std::istringstream in(contents());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TempDirectory::TempDirectory() {
  char name[] = "/tmp/ppiterm-e2e-dir-XXXXXX";
  if (!mkdtemp(name)) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  path_ = name;
}

TempDirectory::~TempDirectory() {
  std::filesystem::remove_all(path_);
}

void TempDirectory::write(std::string_view name, std::string_view text) const {
  std::ofstream(path(name), std::ios::binary) << text;
}

std::string TempDirectory::read(std::string_view name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace ppiterm
