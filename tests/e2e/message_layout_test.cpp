// Messages and --help as the operator reads them: on a terminal broken at
// blanks to its width, the hint on a line of its own; in a pipe one line
// per message.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/command_process.h"
#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The rows of the emulated terminal, trailing blanks cut, up to the last
// row that holds anything.
std::vector<std::string> rowsOf(const PtySession& session) {
  std::vector<std::string> rows;
  for (int row = 1; row <= session.rows(); ++row) {
    std::string text = session.rowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

TEST(E2eMessageLayout, AMessageOnATerminalIsBrokenAtBlanks) {
  PtySession session(ppitermCommand({"--device", "parport0", "read", "1"}));
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 1);
  EXPECT_EQ(rowsOf(session),
            (std::vector<std::string>{
                "ppiterm: Kein Zugriff auf parport0: Gerät nicht vorhanden.",
                "         Tipp: --device braucht den ganzen Pfad des Geräts, etwa --device",
                "         /dev/parport0."}));
}

TEST(E2eMessageLayout, AMessageInAPipeIsOneLine) {
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--device", "parport0", "read", "1"},
       "ppiterm: Kein Zugriff auf parport0: Gerät nicht vorhanden. Tipp: --device braucht den "
       "ganzen Pfad des Geräts, etwa --device /dev/parport0.\n"},
      {{"--simulate", "read", "4", "--json"},
       "ppiterm: read: Portnummer --json ungültig (1 bis 7). Tipp: Optionen wie --json stehen "
       "vor dem ersten Befehl.\n(ppiterm --help zeigt die Befehle)\n"},
      {{"--simualte"},
       "ppiterm: unbekannte Option --simualte; meinten Sie --simulate?\n"
       "(ppiterm --help zeigt die Optionen)\n"},
  };
  for (const auto& c : cases) {
    const CommandResult result = runPpiterm(c.arguments);
    EXPECT_EQ(result.err, c.message);
  }
}

// In a window of 40 columns, every word of the help stands whole on one
// row; in one of 80 columns it is the text a pipe gets.
TEST(E2eMessageLayout, HelpFitsTheWindow) {
  const std::string piped = runPpiterm({"--help"}).out;
  for (const int columns : {40, 80}) {
    SCOPED_TRACE(columns);
    PtySession session(PtySession::Options{ppitermCommand({"--help"}), {}, 200, columns});
    ASSERT_TRUE(session.waitForExit());
    std::string shown;
    for (const std::string& row : rowsOf(session)) shown += row + "\n";
    EXPECT_EQ(wordsOf(shown), wordsOf(piped)) << shown;
    if (columns == 80) {
      EXPECT_EQ(shown, piped);
    }
  }
}

}  // namespace
}  // namespace ppiterm
