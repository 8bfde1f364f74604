/*
 * Checks the screen fixture parser from both sides: the stored files must load, and texts broken
 * in one way or another must throw with a telling message. A small text built in memory then shows
 * how character lines and attribute letters combine into cells, and the parsed result is used to
 * test the screen comparison as well.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/screen_fixture.h"

namespace ppiterm {
namespace {

// Every committed fixture must parse; a malformed one would otherwise only
// show up in the test that happens to use it.
TEST(E2eFixtureFiles, EveryFixtureParses) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(PPITERM_FIXTURES)) {
    if (entry.path().extension() != ".screen") continue;
    ++count;
    EXPECT_NO_THROW(loadScreenFixture(entry.path().stem().string())) << entry.path();
  }
  // Without this, a directory with no .screen file would pass with nothing checked.
  EXPECT_GT(count, 0);
}

TEST(E2eFixtureFiles, MalformedFixturesAreRefusedWithTheirLine) {
  // 25 newlines make 25 empty character lines, the number a fixture needs before its "--".
  const std::string rows(25, '\n');
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"W=1F default=W\n" + rows + "--\n", "line 1"},
      {"legend W=1F default=X\n" + rows + "--\n", "default"},
      {"legend W=1F default=W\n" + rows, "--"},
      {"legend W=1F default=W\n\n--\n", "25 character lines"},
      {"legend W=1F default=W\n" + std::string(81, 'x') + rows.substr(1) + "--\n", "line 2"},
      {"legend W=1F default=W\n" + rows + "--\nWQ\n", "not in the legend"},
      {"legend W=1F default=W\n\xe2\x82\xac" + rows + "--\n", "CP437"},
  };
  for (const auto& c : cases) {
    try {
      parseScreenFixture(c.text, "bad");
      ADD_FAILURE() << "accepted: " << c.text.substr(0, 30);
    } catch (const std::runtime_error& error) {
      // Only a part of the message is compared, so its wording around that part may change.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(E2eFixtureFiles, LettersAndCharactersLandOnTheirCells) {
  std::string text = "legend W=1F R=14 default=W\n";
  text += "\xe2\x95\x94x\n";  // "╔x"
  for (int row = 2; row <= 25; ++row) text += "\n";
  // The space leaves column 1 at the default W (1F), and R gives column 2 the attribute 14.
  text += "--\n R\n";
  const ExpectedScreen screen = parseScreenFixture(text, "small");
  EXPECT_EQ(screen.at(1, 1), (ScreenCell{0xC9, 0x1F}));
  EXPECT_EQ(screen.at(1, 2), (ScreenCell{'x', 0x14}));
  EXPECT_EQ(screen.at(25, 80), (ScreenCell{' ', 0x1F}));

  ExpectedScreen other = screen;
  other.cells[Screen::index(1, 2)].attribute = 0x1F;
  const std::string diff =
      screenDifference(screen, [&](int row, int column) { return other.at(row, column); });
  EXPECT_NE(diff.find("row 1, column 2: expected 'x' 14, actual 'x' 1F"), std::string::npos)
      << diff;
  EXPECT_EQ(screenDifference(screen, [&](int row, int column) { return screen.at(row, column); }),
            "");
}

}  // namespace
}  // namespace ppiterm
