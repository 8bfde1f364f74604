#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm_keycodes.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "e2e/emulated_terminal.h"

namespace ppiterm {

// Keys as an xterm sends them in its normal cursor-key mode. PtySession::press
// sends them as the emulated terminal does in the mode the program has set.
namespace keys {
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kCtrlC = "\x03";
}  // namespace keys

using namespace std::chrono_literals;

// A program running on a pseudo-terminal whose output is fed into a libvterm
// screen, so a test sees what an operator would see. Everything waits with a
// deadline; nothing sleeps blindly.
class PtySession {
 public:
  struct Options {
    std::vector<std::string> argv;
    // Added to (or replacing) the base environment: PATH, HOME,
    // TERM=xterm-256color, LANG=C.UTF-8.
    std::vector<std::string> environment;
    int rows = kScreenRows;
    int columns = kScreenColumns;
  };

  explicit PtySession(Options options);
  explicit PtySession(std::vector<std::string> argv) : PtySession(Options{std::move(argv), {}}) {}
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // What the terminal sends in place of each answer of the emulated one:
  // another terminal's answers. Set before the first wait.
  void replaceAnswers(std::function<std::string(std::string_view)> answers);

  // Writes bytes to the program's terminal, as typed keys.
  void send(std::string_view bytes);
  // Presses a special key (VTERM_KEY_UP, VTERM_KEY_FUNCTION(1), ...): the bytes
  // are those the emulated terminal sends in its current keypad and cursor-key
  // modes, as a real terminal would.
  void press(int key, int modifiers = VTERM_MOD_NONE);

  // Reads output until `condition` holds (true), or the deadline passes or the
  // program has ended and its output is drained without the condition holding
  // (false).
  bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5s);
  // Waits until row `row` holds `text` (UTF-8) from `column`, or anywhere when column is 0.
  bool waitForText(int row, std::string_view text, int column = 0,
                   std::chrono::milliseconds timeout = 5s);
  // Waits for the program's end and drains its last output; false on time-out.
  bool waitForExit(std::chrono::milliseconds timeout = 5s);
  // Reads whatever arrives within `quiet` after the last byte, at most `timeout`.
  void settle(std::chrono::milliseconds quiet = 100ms, std::chrono::milliseconds timeout = 2s);
  // Waits until the program has done all it does for what it was sent so far:
  // it sleeps waiting for input (a read, or a poll or select on some
  // descriptor), no signal is pending for it, and a marker written to the
  // terminal after that has come through, so that every byte the program
  // wrote before has been read. False on time-out or at the program's end.
  bool waitUntilIdle(std::chrono::milliseconds timeout = 5s);

  void signal(int signo) const;
  // The terminal hangs up, as when its window is closed or the line drops:
  // the master side is closed; the program's reads see the end.
  void hangUp();
  void resize(int rows, int columns);
  // Waits until the program is stopped (SIGSTOP); false on time-out.
  bool waitUntilStopped(std::chrono::milliseconds timeout = 5s) const;

  // What another program on the terminal does, such as the shell while this
  // one is stopped: bytes shown on the emulated screen, and terminal modes set.
  void writeAsAnotherProgram(std::string_view bytes);
  void setTerminalModes(const termios& modes) const;

  // The emulated screen. Rows and columns are 1-based.
  ScreenCell cell(int row, int column) const { return terminal_.cell(row, column); }
  std::function<ScreenCell(int, int)> cells() const {
    return [this](int row, int column) { return cell(row, column); };
  }
  std::string rowText(int row) const { return terminal_.rowText(row); }  // UTF-8, blanks kept
  std::string screenText() const;  // all rows, trailing blanks cut
  int cursorRow() const { return terminal_.cursorRow(); }
  int cursorColumn() const { return terminal_.cursorColumn(); }
  bool cursorVisible() const { return terminal_.cursorVisible(); }
  int cursorShape() const { return terminal_.cursorShape(); }  // VTERM_PROP_CURSORSHAPE_*, or 0
  bool altScreen() const { return terminal_.altScreen(); }
  int bells() const { return terminal_.bells(); }
  const std::string& output() const { return output_; }  // every byte the program wrote
  // When the last of output() was read, before the emulator was given it.
  std::chrono::steady_clock::time_point lastRead() const { return lastRead_; }
  int rows() const { return terminal_.rows(); }
  int columns() const { return terminal_.columns(); }

  bool exited() const { return status_.has_value(); }
  // The waitpid status; only after the end.
  int rawStatus() const { return status_.value_or(-1); }
  // Exit code, or 128 + signal number if a signal ended the program; -1 while it runs.
  int exitCode() const;
  // The terminal modes as they are now (tcgetattr on the master).
  termios terminalModes() const;

  pid_t pid() const { return pid_; }
  // The emulated terminal itself, for callers that need more than the cells
  // above (the palette indices, the pen, a snapshot).
  const EmulatedTerminal& terminal() const { return terminal_; }

 private:
  bool pump(std::chrono::steady_clock::time_point deadline);
  void feed(const char* bytes, std::size_t length);
  void take(const char* bytes, std::size_t length);
  bool waitsForInput() const;
  long readCalls() const;
  void reap(bool wait);

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  bool drained_ = false;
  EmulatedTerminal terminal_;
  std::string output_;
  // The idle marker while it is on its way, and what has come since it was
  // sent (held back while it may be the marker's start).
  std::string marker_;
  std::string held_;
  // The program's count of read calls before the first bytes sent since it
  // was last found idle, or -1: a pty delivers what is written to it a moment
  // later, so until the program has read again it may still sleep before them.
  long readsBeforeInput_ = -1;
  std::chrono::steady_clock::time_point lastRead_{};
};

// The full path of the program under test and the common command lines.
std::string ppitermBinary();
std::vector<std::string> ppitermCommand(std::vector<std::string> arguments = {"--simulate"});

// A temporary file that is removed again; for --trace.
class TempFile {
 public:
  TempFile();
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  std::string contents() const;
  std::vector<std::string> lines() const;

 private:
  std::string path_;
};

// A temporary directory that is removed again with all it holds.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string path(std::string_view name) const { return path_ + "/" + std::string(name); }
  void write(std::string_view name, std::string_view text) const;
  std::string read(std::string_view name) const;

 private:
  std::string path_;
};

}  // namespace ppiterm
