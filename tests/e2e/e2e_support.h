#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.h"

// Common steps of the end-to-end tests of ppiterm on the simulated board.
namespace ppiterm {

// The terminal types it is run in, as TERM values: ansi wraps at the last
// cell at once (am without xenl). The monochrome types are in
// monochrome_test.cpp.
inline constexpr const char* kTerminalTypes[] = {"xterm-256color", "tmux-256color", "xterm",
                                                 "screen",         "linux",         "ansi"};

// ppiterm --simulate --trace TRACE [extra...] on an 80x25 terminal.
std::unique_ptr<PtySession> startSimulated(const TempFile& trace,
                                           std::vector<std::string> extra = {});

// startSimulated, then waits for the port-mode screen as the program starts
// with it; null, with the failure reported, when it does not show.
std::unique_ptr<PtySession> startOnPortMode(const TempFile& trace,
                                            std::vector<std::string> extra = {});

// Types `keys` in one go, the last of them the key that starts an
// initialisation, and waits for its six accesses: the trace must then hold
// exactly those after what it held before, with `ic01` and `ic02` the
// control words sent to the chips.
::testing::AssertionResult initialises(PtySession& session, const TempFile& trace,
                                       std::string_view keys, std::string_view ic01,
                                       std::string_view ic02);

// startOnPortMode, then "in": one initialisation with every port an input and
// on to the transfer screen; null, with the failure reported, when a step fails.
std::unique_ptr<PtySession> startOnTransfer(const TempFile& trace,
                                            std::vector<std::string> extra = {});

struct ExpectedScreen;

// Where the 25-row screen stands in the emulated window: the window row and
// column of its first shown cell, and which of its rows are shown.
struct ScreenView {
  int top = 1;
  int left = 1;
  int firstRow = 1;
  int rows = kScreenRows;
};
ScreenView screenViewOf(const PtySession& session, const ExpectedScreen& screen);

// Waits until the emulated window shows the fixture (blank cells compared by
// background only), as much of it as the window shows (see screenViewOf);
// on time-out the failure lists the differing cells.
::testing::AssertionResult showsScreen(PtySession& session, std::string_view fixture,
                                       std::chrono::milliseconds timeout = 5s);

// Waits until `row` shows `text` (UTF-8) from `column`.
::testing::AssertionResult showsText(PtySession& session, int row, int column,
                                     std::string_view text, std::chrono::milliseconds timeout = 5s);

// Waits until the transfer screen shows `value` in its three forms on `row`:
// decimal from column 37 (sign position first, columns 37 to 40 cleared),
// hexadecimal field at 43, bits at 53.
::testing::AssertionResult showsValue(PtySession& session, int row, unsigned value);

// Waits until the trace holds `count` accesses, reading the session's
// terminal meanwhile.
::testing::AssertionResult traceReaches(PtySession& session, const TempFile& trace,
                                        std::size_t count, std::chrono::milliseconds timeout = 5s);
// The same for a program without a terminal.
::testing::AssertionResult traceReaches(const TempFile& trace, std::size_t count,
                                        std::chrono::milliseconds timeout = 5s);

// Waits for the end: exit code `code` and the terminal back in echo,
// canonical and signal mode.
::testing::AssertionResult endsWith(PtySession& session, int code,
                                    std::chrono::milliseconds timeout = 5s);

// What a terminal shows of the program's messages, each as the one line a
// pipe gets: the line breaks of a message laid out for the terminal's width
// (a break and the indent of "ppiterm: ") made blanks again.
std::string messagesUnbroken(std::string_view output);

// `text` with every character that a test name cannot hold made "_" (TERM
// names as parts of parameterised test names).
std::string testNameOf(std::string_view text);

// The six accesses of one initialisation with the given control words.
std::vector<std::string> initialisationTrace(std::string_view ic01, std::string_view ic02);

// A locale of the C library's sources made with localedef (package
// locales) in a directory of its own, for LOCPATH: MadeLocale("de_DE",
// "ISO-8859-1") is "de_DE.ISO-8859-1".
class MadeLocale {
 public:
  MadeLocale(std::string_view language, std::string_view charset);
  bool made() const { return made_; }
  const std::string& name() const { return name_; }
  // LANG and LOCPATH for the program's environment.
  std::vector<std::string> environment() const;

 private:
  TempDirectory directory_;
  std::string name_;
  bool made_ = false;
};

// A directory whose file `name` cannot grow past 4096 bytes: a tiny file
// system mounted on it (mounted() says whether that was allowed), or, with
// kFileSizeLimit, a plain directory for a program run under
// prlimit --fsize=4096.
class FullDirectory {
 public:
  enum class Limit { kTinyFileSystem, kFileSizeLimit };

  FullDirectory(Limit limit, std::string_view name);
  // Unmounted before the directory itself goes.
  ~FullDirectory();
  FullDirectory(const FullDirectory&) = delete;
  FullDirectory& operator=(const FullDirectory&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& file() const { return file_; }

 private:
  TempDirectory directory_;
  std::string file_;
  bool mounted_ = false;
};

}  // namespace ppiterm
