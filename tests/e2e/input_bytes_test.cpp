// Bytes that are no part of valid UTF-8 (a Latin-1 terminal's ä is the one
// byte E4) are keys of their own, shown as "?", and the key after them
// arrives intact.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

TEST(E2eInputBytes, AStrayByteDoesNotSwallowTheNextKey) {
  TempFile trace;
  auto session = startOnTransfer(trace);
  ASSERT_TRUE(session);

  std::size_t reads = 6;
  for (const char* stray : {"\xE4", "\x80", "\xFF", "\xC3", "\xE2\x95", "\xED\xA0"}) {
    SCOPED_TRACE(testNameOf(stray));
    session->send(std::string(stray) + "7");  // 7 reads the status lines
    ASSERT_TRUE(traceReaches(*session, trace, ++reads));
    EXPECT_EQ(trace.lines().back().substr(0, 5), "R 379");
  }
  EXPECT_EQ(session->bells(), 0) << "a \"?\" is no command here and is ignored";
}

TEST(E2eInputBytes, AStrayByteIsAKeyOfItsOwnShownAsAQuestionMark) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);
  // On the menu it is an unknown key: the error box.
  session->send("\xE4");
  ASSERT_TRUE(showsScreen(*session, "error_box"));
  session->send("\xE4z");
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));

  session->send("3in3");
  ASSERT_TRUE(showsText(*session, 22, 8, "Datenbyte für den Port eingeben"));
  session->send(
      "1\xE4"
      "2\xC3\xA4"
      "3");
  ASSERT_TRUE(showsText(*session, 22, 62, "1?2ä3"));
}

}  // namespace
}  // namespace ppiterm
