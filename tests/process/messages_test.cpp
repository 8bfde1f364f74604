#include "process/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace ppiterm {
namespace {

TEST(EscapedText, ControlCharactersAndBytesThatAreNoUtf8AreEscaped) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"write", "write"},
      {"Größe äöü €", "Größe äöü €"},  // printable UTF-8 stays
      {"\x1b[2J", "\\x1b[2J"},
      {"a\x07"
       "b",
       "a\\x07b"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"zwei\nZeilen\r", "zwei\\x0aZeilen\\x0d"},
      {"\x7f", "\\x7f"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},                             // C1 CSI, well-formed UTF-8 but a control
      {"\xe4", "\\xe4"},                             // Latin-1 ä: no UTF-8
      {"\xc3", "\\xc3"},                             // cut sequence
      {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},      // U+1F600 stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escapedText(c.text), c.shown) << c.shown;
  }
}

TEST(EscapedText, AMessageKeepsItsLineBreaksOnly) {
  EXPECT_EQ(escapedMessage("ppiterm: a\x1b"
                           "b\n(Hinweis)\n"),
            "ppiterm: a\\x1bb\n(Hinweis)\n");
  EXPECT_EQ(escapedMessage("\t\r\n"), "\\x09\\x0d\n");
}

}  // namespace
}  // namespace ppiterm
