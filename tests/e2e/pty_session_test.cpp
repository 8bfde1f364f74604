// The harness itself, against small shell commands: if it misread colours,
// characters or exit statuses, every test of the program would be wrong.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>

#include "e2e/emulated_terminal.h"

namespace ppiterm {
namespace {

PtySession shell(const std::string& script) {
  return PtySession({"/bin/sh", "-c", script});
}

TEST(E2ePtySession, ColoursAreReadBackAsPcPaletteAttributes) {
  // 97 bright white, 44 blue, 31 red, 92 bright green; bold 37 on an
  // 8-colour terminal is bright white too.
  PtySession session = shell(
      "printf '\\033[97;44mA\\033[31;44mB\\033[92;44mC\\033[0m\\033[1;37;41mD\\033[0mE'; "
      "sleep 5");
  ASSERT_TRUE(session.waitForText(1, "ABCDE", 1)) << session.screenText();
  const struct {
    int column;
    TextAttribute attribute;
  } cases[] = {{1, 0x1F}, {2, 0x14}, {3, 0x1A}, {4, 0x4F}, {5, 0x07}, {6, 0x07}};
  for (const auto& c : cases) {
    EXPECT_EQ(session.cell(1, c.column).attribute, c.attribute) << "column " << c.column;
  }
}

TEST(E2ePtySession, Cp437CharactersBellAndCursor) {
  PtySession session = shell("printf '\\342\\225\\224\\303\\274\\a\\a\\033[3;7H'; sleep 5");
  ASSERT_TRUE(session.waitFor([&] { return session.bells() == 2; })) << session.bells();
  EXPECT_EQ(session.cell(1, 1).character, 0xC9);  // ╔
  EXPECT_EQ(session.cell(1, 2).character, 0x81);  // ü
  EXPECT_EQ(session.cell(1, 3).character, ' ');
  ASSERT_TRUE(session.waitFor([&] { return session.cursorRow() == 3; }));
  EXPECT_EQ(session.cursorColumn(), 7);
}

TEST(E2ePtySession, KeysReachTheProgramAndItsAnswerIsShown) {
  PtySession session = shell("read line; echo \"got $line\"");
  session.send("abc");
  session.send(keys::kEnter);
  ASSERT_TRUE(session.waitForText(2, "got abc", 1)) << session.screenText();
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 0);
}

// Idle is waiting for input with every byte read, not a pause in the output;
// the marker that shows the bytes are through is no part of them.
TEST(E2ePtySession, IdleIsWaitingForInputWithTheOutputRead) {
  PtySession session = shell("printf a; sleep 0.3; printf b; read line; printf c; read line");
  ASSERT_TRUE(session.waitUntilIdle());
  EXPECT_EQ(session.output(), "ab");
  session.send(keys::kEnter);
  ASSERT_TRUE(session.waitUntilIdle());
  EXPECT_EQ(session.output().back(), 'c') << session.output();
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.output();
}

TEST(E2ePtySession, ExitCodesAndSignalsAreReported) {
  PtySession exited = shell("exit 3");
  ASSERT_TRUE(exited.waitForExit());
  EXPECT_EQ(exited.exitCode(), 3);

  PtySession killed = shell("kill -TERM $$; sleep 5");
  ASSERT_TRUE(killed.waitForExit());
  EXPECT_EQ(killed.exitCode(), 128 + SIGTERM);

  PtySession running = shell("sleep 5");
  running.signal(SIGHUP);
  ASSERT_TRUE(running.waitForExit());
  EXPECT_EQ(running.exitCode(), 128 + SIGHUP);
}

TEST(E2ePtySession, TerminalModesAreReadableAfterTheEnd) {
  PtySession untouched = shell("true");
  ASSERT_TRUE(untouched.waitForExit());
  EXPECT_TRUE(untouched.terminalModes().c_lflag & ECHO);
  EXPECT_TRUE(untouched.terminalModes().c_lflag & ICANON);

  PtySession changed = shell("stty -echo -icanon");
  ASSERT_TRUE(changed.waitForExit());
  EXPECT_FALSE(changed.terminalModes().c_lflag & ECHO);
  EXPECT_FALSE(changed.terminalModes().c_lflag & ICANON);
}

TEST(E2ePtySession, ResizeReachesTheProgram) {
  PtySession session = shell("stty size; read x; stty size");
  ASSERT_TRUE(session.waitForText(1, "25 80", 1)) << session.screenText();
  session.resize(30, 100);
  session.send(keys::kEnter);
  ASSERT_TRUE(session.waitForText(3, "30 100", 1)) << session.screenText();
}

TEST(E2ePtySession, AlternateScreenContentsGoAwayWhenTheProgramLeavesIt) {
  PtySession session = shell("printf 'main\\033[?1049h\\033[Halt'; read x; printf '\\033[?1049l'");
  ASSERT_TRUE(session.waitForText(1, "alt", 1)) << session.screenText();
  EXPECT_TRUE(session.altScreen());
  session.send(keys::kEnter);
  ASSERT_TRUE(session.waitForExit());
  EXPECT_FALSE(session.altScreen());
  EXPECT_EQ(session.rowText(1).substr(0, 4), "main") << session.screenText();
}

// A read may end inside a character: its bytes are put together again, at
// every place the character can be cut.
TEST(E2eEmulatedTerminal, ACharacterCutBetweenTwoReadsIsShownWhole) {
  const std::string text = "w\u00e4hlen \u2554\u2550.";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    EmulatedTerminal terminal(2, 20);
    terminal.feed(std::string_view(text).substr(0, cut));
    terminal.feed(std::string_view(text).substr(cut));
    EXPECT_EQ(terminal.rowText(1).substr(0, text.size()), text) << "cut after " << cut;
  }
}

}  // namespace
}  // namespace ppiterm
