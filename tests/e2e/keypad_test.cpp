// The numeric keypad in application mode, as tmux, screen and xterm send it
// once the program has switched the keypad on: ports, reads and bytes typed
// on the keypad act as the digits do.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

// DEC's VT100 keypad in application mode: ESC O p..y are 0-9, ESC O j..o
// are "* + , - . /", ESC O M is Enter.
std::string keypad(char key) {
  static constexpr std::string_view kDigitsFinals = "pqrstuvwxy";
  static constexpr std::string_view kSymbols = "*+,-./";
  if (key >= '0' && key <= '9') return std::string("\x1bO") + kDigitsFinals[key - '0'];
  if (key == '\r') return "\x1bOM";
  return std::string("\x1bO") + static_cast<char>('j' + kSymbols.find(key));
}

std::string keypadKeys(std::string_view keys) {
  std::string sequences;
  for (char key : keys) sequences += keypad(key);
  return sequences;
}

// tmux and screen have no keypad keys in their entries; xterm's names five of
// them (kc1 is ESC O q), which the program binds by the meaning of the sequence.
class Keypad : public ::testing::TestWithParam<const char*> {};

TEST_P(Keypad, TogglesReadsAndTypesLikeTheDigits) {
  TempFile trace;
  PtySession session({ppitermCommand({"--simulate", "--trace", trace.path()}),
                      {std::string("TERM=") + GetParam()}});
  ASSERT_TRUE(showsScreen(session, "port_mode_start"));

  session.send(keypadKeys("3"));
  ASSERT_TRUE(showsScreen(session, "port_mode_after_3"));
  session.send(keypadKeys("1"));  // xterm's kc1: was End, which opened the error box
  ASSERT_TRUE(showsText(session, 7, 16, "║   1 - IC01 Port A    Status  0  ║"));
  session.send(keypadKeys("1"));
  ASSERT_TRUE(showsScreen(session, "port_mode_after_3"));

  session.send("in");
  ASSERT_TRUE(traceReaches(session, trace, 6));
  session.send(keypadKeys("2"));
  ASSERT_TRUE(traceReaches(session, trace, 8));
  EXPECT_EQ(trace.lines()[6], "W 37B E5");

  // Every keypad key types its character into the byte entry.
  session.send(keypadKeys("3"));
  ASSERT_TRUE(showsText(session, 22, 8, "Datenbyte für den Port eingeben"));
  session.send(keypadKeys("0123456789*+,-./"));
  ASSERT_TRUE(showsText(session, 22, 62, "0123456789*+,-./"));
  session.send("\x1b");  // Esc clears the entry
  ASSERT_TRUE(showsText(session, 22, 62, std::string(16, ' ')));
  session.send(keypadKeys("187\r"));
  ASSERT_TRUE(traceReaches(session, trace, 10));
  EXPECT_EQ(trace.lines()[8], "W 37B EA");
  EXPECT_EQ(trace.lines()[9], "W 37C BB");
  EXPECT_TRUE(showsText(session, 10, 37, " 187 "));
  EXPECT_EQ(session.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, Keypad, ::testing::ValuesIn(kTerminalTypes),
                         [](const auto& param) { return testNameOf(param.param); });

}  // namespace
}  // namespace ppiterm
