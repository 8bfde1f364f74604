#include "terminal/terminfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace ppiterm {
namespace {

TEST(Terminfo, PaddingIsStripped) {
  const struct {
    const char* text;
    const char* stripped;
  } cases[] = {
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
      {"$<2>\x1b[1m", "\x1b[1m"},
      {"a$<1.5*/>b$<3/>c", "abc"},
      {"\x1b[K$<3*>", "\x1b[K"},
      // Not padding: kept as it is.
      {"$<>", "$<>"},
      {"$<x>", "$<x>"},
      {"$<5", "$<5"},
      {"$5>", "$5>"},
      {"$$<5>", "$"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(terminfo::withoutPadding(c.text), c.stripped) << c.text;
}

// A terminal set up from a name, on a descriptor that is no terminal.
class TerminfoEntry : public ::testing::Test {
 protected:
  bool load(const char* term) {
    setenv("TERM", term, 1);
    const int fd = open("/dev/null", O_WRONLY);
    const terminfo::Loaded loaded = terminfo::load(fd);
    close(fd);
    return loaded == terminfo::Loaded::kFound;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TERM", saved_->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
  }
  std::optional<std::string> saved_ =
      getenv("TERM") ? std::optional<std::string>(getenv("TERM")) : std::nullopt;
};

// vt100's entry pads its moves and clears: what the program takes of it
// has none of that, expanded or not.
TEST_F(TerminfoEntry, Vt100StringsComeWithoutPadding) {
  ASSERT_TRUE(load("vt100"));
  EXPECT_EQ(terminfo::text("clear"), "\x1b[H\x1b[J");
  EXPECT_EQ(terminfo::text("el"), "\x1b[K");
  EXPECT_EQ(terminfo::expand(terminfo::text("cup"), 4, 9), "\x1b[5;10H");
  EXPECT_TRUE(terminfo::flag("xon"));
  EXPECT_EQ(terminfo::number("colors"), -1);
}

TEST_F(TerminfoEntry, AnUnknownTermIsRefused) {
  EXPECT_FALSE(load("no-such-terminal-type"));
}

}  // namespace
}  // namespace ppiterm
