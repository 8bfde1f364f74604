// Ends of the program from outside: signals, and keys from a pipe.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

TEST(E2eSignals, EndWith128PlusSignalAndRestoreTheTerminal) {
  for (int signo : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signo));
    TempFile trace;
    auto session = startOnPortMode(trace);
    ASSERT_TRUE(session);
    session->signal(signo);
    EXPECT_TRUE(endsWith(*session, 128 + signo));
  }
}

TEST(E2eSignals, TerminateDuringTheByteEntry) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);
  session->send("3in3");
  ASSERT_TRUE(showsText(*session, 22, 8, "Datenbyte für den Port eingeben (0-255 oder &H[HEX]): "));
  session->send("12");
  ASSERT_TRUE(showsText(*session, 22, 62, "12"));
  session->signal(SIGTERM);
  EXPECT_TRUE(endsWith(*session, 128 + SIGTERM));
  EXPECT_EQ(trace.lines(), initialisationTrace("92", "9B"));
}

// Standard input that is no terminal is not a supported use, but the program
// must not hang on it: with a Q, or at the end of the input, it ends.
TEST(E2ePipedInput, KeysFromAPipeEndTheProgramByThemselves) {
  for (const char* script :
       {"printf q | exec \"$0\" --simulate", "printf 3in | exec \"$0\" --simulate",
        "exec \"$0\" --simulate </dev/null"}) {
    SCOPED_TRACE(script);
    PtySession session({"/bin/sh", "-c", script, ppitermBinary()});
    ASSERT_TRUE(session.waitForExit(5s)) << session.screenText();
    EXPECT_LT(session.exitCode(), 128) << "ended by a signal: " << session.rawStatus();
  }
}

}  // namespace
}  // namespace ppiterm
