// The trace file: a line is written whole or reported missing at the end,
// and a file that would hold the start is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `message` was written after the last control sequence, that is after the
// terminal was restored.
::testing::AssertionResult saidAfterTheRestore(const PtySession& session,
                                               const std::string& message) {
  const std::string output = messagesUnbroken(session.output());
  const auto at = output.find(message);
  if (at == std::string::npos) {
    return ::testing::AssertionFailure() << "not said: " << message << "\noutput: " << output;
  }
  if (output.rfind('\x1b') > at) {
    return ::testing::AssertionFailure() << "said before the terminal was restored";
  }
  return ::testing::AssertionSuccess();
}

TEST(E2eTraceFile, LinesThatCannotBeWrittenAreReportedAtTheEndWithStatus4) {
  PtySession session(ppitermCommand({"--simulate", "--trace", "/dev/full"}));
  ASSERT_TRUE(showsScreen(session, "port_mode_start"));
  // The screens and the board keep working.
  session.send("I");
  ASSERT_TRUE(showsScreen(session, "initialisation_all_input"));
  session.send("q");
  ASSERT_TRUE(endsWith(session, 4));
  EXPECT_TRUE(saidAfterTheRestore(session,
                                  "ppiterm: Das Protokoll in /dev/full ist unvollständig: Alle 6 "
                                  "Zeilen fehlen (Kein Platz mehr auf dem Gerät)."));
}

// An end by a signal reports the loss too, after the terminal is restored.
TEST(E2eTraceFile, LinesThatCannotBeWrittenAreReportedAtAnEndBySignal) {
  for (int signo : {SIGTERM, SIGUSR1}) {
    SCOPED_TRACE(signo);
    PtySession session(ppitermCommand({"--simulate", "--trace", "/dev/full"}));
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    session.send("I");
    ASSERT_TRUE(showsScreen(session, "initialisation_all_input"));
    session.signal(signo);
    ASSERT_TRUE(endsWith(session, 128 + signo));
    EXPECT_TRUE(saidAfterTheRestore(session,
                                    "ppiterm: Das Protokoll in /dev/full ist unvollständig: Alle "
                                    "6 Zeilen fehlen (Kein Platz mehr auf dem Gerät)."));
    // Broken at a blank for the terminal's 80 columns, as every message.
    bool broken = false;
    for (int row = 1; row < session.rows(); ++row) {
      std::string text = session.rowText(row);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      broken = broken || (text.ends_with("Alle 6 Zeilen fehlen") &&
                          session.rowText(row + 1).starts_with("         (Kein Platz mehr"));
    }
    EXPECT_TRUE(broken) << session.screenText();
  }
}

TEST(E2eTraceFile, AFileThatCannotGrowKeepsOnlyWholeLines) {
  for (auto limit : {FullDirectory::Limit::kTinyFileSystem, FullDirectory::Limit::kFileSizeLimit}) {
    const bool tiny = limit == FullDirectory::Limit::kTinyFileSystem;
    SCOPED_TRACE(tiny ? "tiny file system" : "file-size limit");
    FullDirectory directory(limit, "bus.trace");
    if (tiny && !directory.mounted()) {
      std::cerr << "no tmpfs can be mounted here: the tiny file system is left out\n";
      continue;
    }
    // 454 lines of an earlier run leave room for one more line and a byte.
    std::string earlier;
    for (int i = 0; i < 454; ++i) earlier += "R 379 78\n";
    std::ofstream(directory.file()) << earlier;

    std::vector<std::string> command = {"--simulate", "--trace", directory.file()};
    command = ppitermCommand(command);
    if (!tiny) command.insert(command.begin(), {"prlimit", "--fsize=4096", "--"});
    PtySession session(command);
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    session.send("I");
    ASSERT_TRUE(showsScreen(session, "initialisation_all_input"));
    session.send("q");
    ASSERT_TRUE(endsWith(session, 4));
    EXPECT_EQ(contents(directory.file()), earlier + initialisationTrace("9B", "9B")[0] + "\n");
    EXPECT_TRUE(saidAfterTheRestore(
        session, "ppiterm: Das Protokoll in " + directory.file() +
                     " ist unvollständig: Die letzten 5 von 6 Zeilen fehlen (Zeile nur teilweise "
                     "geschrieben: kein Platz mehr oder Größengrenze)."));
  }
}

TEST(E2eTraceFile, AFifoWithoutAReaderIsRefusedAtOnce) {
  TempDirectory directory;
  const std::string fifo = directory.path("bus.trace");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TempFile errors;
  PtySession session({"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors.path(), ppitermBinary(),
                      "--simulate", "--trace", fifo});
  EXPECT_TRUE(endsWith(session, 1));
  EXPECT_NE(
      errors.contents().find("Die Protokolldatei " + fifo + " ist eine FIFO, die niemand liest"),
      std::string::npos)
      << errors.contents();
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.screenText();
}

// The terminal of the screens as the trace (standard error or output there,
// the controlling terminal) would put its lines into the screens: refused
// before anything is drawn. Standard error elsewhere takes it.
TEST(E2eTraceFile, TheTerminalOfTheScreensIsRefused) {
  for (const std::string path : {"/dev/stderr", "/dev/stdout", "/dev/tty"}) {
    SCOPED_TRACE(path);
    PtySession session(ppitermCommand({"--simulate", "--trace", path}));
    EXPECT_TRUE(endsWith(session, 1));
    EXPECT_NE(session.screenText().find("Die Protokolldatei " + path +
                                        " ist das Terminal der Bildschirme"),
              std::string::npos)
        << session.screenText();
    EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.screenText();
  }
  TempFile trace;
  PtySession session({"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", trace.path(), ppitermBinary(),
                      "--simulate", "--trace", "/dev/stderr"});
  ASSERT_TRUE(showsScreen(session, "port_mode_start"));
  session.send("i");
  ASSERT_TRUE(traceReaches(session, trace, 6));
  session.send("jq");
  EXPECT_TRUE(endsWith(session, 0));
}

}  // namespace
}  // namespace ppiterm
