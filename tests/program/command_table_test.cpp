#include "commands/command_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "program/options.h"

namespace ppiterm {
namespace {

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

const std::string kSources = PPITERM_FIXTURES "/../..";

// The help text, the fuzz target's words and the manual page know every
// command of the table, so that a new entry cannot be left out of them.
TEST(CommandTable, EveryCommandIsInTheHelpTheFuzzWordsAndTheManualPage) {
  const std::string help = usageText();
  const std::string dictionary = fileText(kSources + "/tests/fuzz/fuzz_options.dict");
  const std::string page = fileText(kSources + "/doc/ppiterm.1");
  ASSERT_FALSE(dictionary.empty());
  ASSERT_FALSE(page.empty());
  for (const CommandEntry& entry : commandTable()) {
    SCOPED_TRACE(std::string(entry.name));
    std::string head = "\n  " + std::string(entry.name);
    if (!entry.synopsis.empty()) head += " " + std::string(entry.synopsis);
    EXPECT_NE(help.find(head), help.npos);
    EXPECT_NE(dictionary.find("\n\"" + std::string(entry.name) + "\"\n"), dictionary.npos);
    // An entry of the manual page's list: ".B name", ".BI name ..." or ".BR name ...".
    const std::regex pageEntry("\n\\.B[IR]? \"?" + std::string(entry.name) + "[\" \n]");
    EXPECT_TRUE(std::regex_search(page, pageEntry));
    EXPECT_EQ(findCommand(entry.name), &entry);
  }
  EXPECT_EQ(findCommand("bogus"), nullptr);
}

// Each line of the help text fits a terminal of 80 columns.
TEST(CommandTable, TheHelpFitsEightyColumns) {
  std::istringstream lines(commandsUsageText());
  for (std::string line; std::getline(lines, line);) {
    std::size_t columns = 0;
    for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(columns, 80u) << line;
  }
}

}  // namespace
}  // namespace ppiterm
