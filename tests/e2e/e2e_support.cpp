#include "e2e/e2e_support.h"

#include <sys/mount.h>
#include <termios.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "support/hex_byte.h"
#include "support/screen_fixture.h"

namespace ppiterm {
namespace {

std::string ending(const PtySession& session) {
  if (!session.exited()) return "";
  return "\n(the program has ended with status " + std::to_string(session.exitCode()) + ")";
}

// The bits of `value`, highest first, spaced as the transfer screen shows them.
std::string bitPattern(unsigned value) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) {
    if (bit == 3) text += " ";
    text += ((value >> bit) & 1u) ? " 1" : " 0";
  }
  return text;
}

bool rowBlank(const ExpectedScreen& screen, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (screen.at(row, column).character != ' ') return false;
  }
  return true;
}

}  // namespace

// A window of at least 25 rows shows the whole screen centred; one of 24
// rows shows rows 1-24 while row 25 is blank, else rows 2-25.
ScreenView screenViewOf(const PtySession& session, const ExpectedScreen& screen) {
  ScreenView view;
  view.left = std::max(1, (session.columns() - kScreenColumns) / 2 + 1);
  if (session.rows() >= kScreenRows) {
    view.top = (session.rows() - kScreenRows) / 2 + 1;
    return view;
  }
  view.rows = session.rows();
  view.firstRow = rowBlank(screen, kScreenRows) ? 1 : 2;
  return view;
}

std::string messagesUnbroken(std::string_view output) {
  constexpr std::string_view kIndent = "         ";  // as wide as "ppiterm: "
  std::string text;
  while (!output.empty()) {
    std::size_t end = output.find('\n');
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view rest = output.substr(std::min(output.size(), end + 1));
    text += line;
    if (end < output.size()) text += rest.starts_with(kIndent) ? " " : "\n";
    output = rest;
    if (text.ends_with(' ')) output.remove_prefix(kIndent.size());
  }
  return text;
}

std::unique_ptr<PtySession> startSimulated(const TempFile& trace, std::vector<std::string> extra) {
  std::vector<std::string> arguments = {"--simulate", "--trace", trace.path()};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return std::make_unique<PtySession>(ppitermCommand(arguments));
}

std::unique_ptr<PtySession> startOnPortMode(const TempFile& trace, std::vector<std::string> extra) {
  std::unique_ptr<PtySession> session = startSimulated(trace, std::move(extra));
  ::testing::AssertionResult shown = showsScreen(*session, "port_mode_start");
  if (shown) return session;
  ADD_FAILURE() << "the port-mode screen after the start: " << shown.message();
  return nullptr;
}

::testing::AssertionResult initialises(PtySession& session, const TempFile& trace,
                                       std::string_view keys, std::string_view ic01,
                                       std::string_view ic02) {
  const std::vector<std::string> before = trace.lines();
  session.send(keys);
  if (::testing::AssertionResult reached = traceReaches(session, trace, before.size() + 6);
      !reached) {
    return reached;
  }
  std::vector<std::string> expected = before;
  for (std::string& line : initialisationTrace(ic01, ic02)) expected.push_back(std::move(line));
  const std::vector<std::string> lines = trace.lines();
  if (lines == expected) return ::testing::AssertionSuccess();
  std::string shown;
  for (const std::string& line : lines) shown += "  " + line + "\n";
  return ::testing::AssertionFailure()
         << "the trace after \"" << keys << "\" is not one initialisation with " << ic01 << " and "
         << ic02 << ":\n"
         << shown;
}

std::unique_ptr<PtySession> startOnTransfer(const TempFile& trace, std::vector<std::string> extra) {
  std::unique_ptr<PtySession> session = startOnPortMode(trace, std::move(extra));
  if (!session) return nullptr;
  ::testing::AssertionResult reached = initialises(*session, trace, "in", "9B", "9B");
  if (reached) reached = showsScreen(*session, "transfer_start");
  if (reached) return session;
  ADD_FAILURE() << "the transfer screen after \"in\": " << reached.message();
  return nullptr;
}

::testing::AssertionResult showsScreen(PtySession& session, std::string_view fixture,
                                       std::chrono::milliseconds timeout) {
  const ExpectedScreen expected = loadScreenFixture(fixture);
  ScreenComparison comparison;
  comparison.blankForegrounds = false;
  std::string difference;
  const bool same = session.waitFor(
      [&] {
        const ScreenView view = screenViewOf(session, expected);
        comparison.firstRow = view.firstRow;
        comparison.lastRow = view.firstRow + view.rows - 1;
        difference = screenDifference(
            expected,
            [&](int row, int column) {
              return session.cell(view.top + row - view.firstRow, view.left + column - 1);
            },
            comparison);
        return difference.empty();
      },
      timeout);
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference << ending(session);
}

::testing::AssertionResult showsText(PtySession& session, int row, int column,
                                     std::string_view text, std::chrono::milliseconds timeout) {
  if (session.waitForText(row, text, column, timeout)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << " does not show \"" << text << "\" from column " << column << ":\n"
         << session.screenText() << ending(session);
}

::testing::AssertionResult showsValue(PtySession& session, int row, unsigned value) {
  std::string decimal = " " + std::to_string(value);
  decimal.resize(4, ' ');
  for (auto [column, text] : {std::pair{37, decimal}, std::pair{43, hexByte(value) + " HEX"},
                              std::pair{53, bitPattern(value)}}) {
    auto shown = showsText(session, row, column, text);
    if (!shown) return shown;
  }
  return ::testing::AssertionSuccess();
}

namespace {

// `waitUntil` waits for a condition, doing meanwhile what the program needs
// (reading its terminal); `context` adds to the failure message.
::testing::AssertionResult traceReachesWhile(
    const TempFile& trace, std::size_t count,
    const std::function<bool(const std::function<bool()>&)>& waitUntil,
    const std::function<std::string()>& context) {
  if (waitUntil([&] { return trace.lines().size() >= count; })) {
    return ::testing::AssertionSuccess();
  }
  std::string lines;
  for (const std::string& line : trace.lines()) lines += "  " + line + "\n";
  return ::testing::AssertionFailure()
         << "the trace holds " << trace.lines().size() << " accesses, expected " << count << ":\n"
         << lines << context();
}

}  // namespace

::testing::AssertionResult traceReaches(PtySession& session, const TempFile& trace,
                                        std::size_t count, std::chrono::milliseconds timeout) {
  return traceReachesWhile(
      trace, count,
      [&](const std::function<bool()>& condition) { return session.waitFor(condition, timeout); },
      [&] { return ending(session); });
}

::testing::AssertionResult traceReaches(const TempFile& trace, std::size_t count,
                                        std::chrono::milliseconds timeout) {
  return traceReachesWhile(
      trace, count,
      [&](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
          if (std::chrono::steady_clock::now() >= deadline) return false;
          std::this_thread::sleep_for(10ms);
        }
        return true;
      },
      [] { return std::string(); });
}

::testing::AssertionResult endsWith(PtySession& session, int code,
                                    std::chrono::milliseconds timeout) {
  if (!session.waitForExit(timeout)) {
    return ::testing::AssertionFailure() << "the program is still running:\n"
                                         << session.screenText();
  }
  if (session.exitCode() != code) {
    return ::testing::AssertionFailure() << "exit status " << session.exitCode() << " (wait status "
                                         << session.rawStatus() << "), expected " << code;
  }
  const termios modes = session.terminalModes();
  if (!(modes.c_lflag & ECHO) || !(modes.c_lflag & ICANON) || !(modes.c_lflag & ISIG)) {
    return ::testing::AssertionFailure()
           << "terminal modes not restored: ECHO " << ((modes.c_lflag & ECHO) != 0) << ", ICANON "
           << ((modes.c_lflag & ICANON) != 0) << ", ISIG " << ((modes.c_lflag & ISIG) != 0);
  }
  return ::testing::AssertionSuccess();
}

std::string testNameOf(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) c = '_';
  }
  return name;
}

std::vector<std::string> initialisationTrace(std::string_view ic01, std::string_view ic02) {
  return {"W 37A 00", "W 37A 04",
          "W 37B EB", "W 37C " + std::string(ic01),
          "W 37B DB", "W 37C " + std::string(ic02)};
}

MadeLocale::MadeLocale(std::string_view language, std::string_view charset)
    : name_(std::string(language) + "." + std::string(charset)) {
  const std::string command = "localedef -i " + std::string(language) + " -f " +
                              std::string(charset) + " " + directory_.path(name_) +
                              " >/dev/null 2>&1";
  made_ = std::system(command.c_str()) == 0;
}

std::vector<std::string> MadeLocale::environment() const {
  return {"LANG=" + name_, "LOCPATH=" + directory_.path()};
}

FullDirectory::FullDirectory(Limit limit, std::string_view name) : file_(directory_.path(name)) {
  if (limit == Limit::kTinyFileSystem) {
    mounted_ = mount("tmpfs", directory_.path().c_str(), "tmpfs", 0, "size=4k,mode=0755") == 0;
  }
}

FullDirectory::~FullDirectory() {
  if (mounted_) umount2(directory_.path().c_str(), MNT_DETACH);
}

}  // namespace ppiterm
