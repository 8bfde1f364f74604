/*
 * Checks that parseCommands turns a list of words into commands, or into one message and no
 * commands. The words go in through parse(), with Files as the reader behind `run`, and the result
 * is compared with Command values built by the small helpers below. No port is involved: the tests
 * end at the parsed list. They go from whole command lines and their faults, through the value and
 * mask rules, to command files with their comments, quotes and line numbers.
 */
#include "commands/command_parser.h"

#include <gtest/gtest.h>

#include <map>

#include "support/command_value_cases.h"

namespace ppiterm {
namespace {

using Words = std::vector<std::string>;

// Command files by name; any other name cannot be read.
struct Files {
  std::map<std::string, std::string> texts;
  // The reader that parseCommands calls for `run`. A missing name gives nullopt and sets error,
  // which the parser puts behind "run: "; on success error is left alone.
  std::optional<std::string> operator()(const std::string& path, std::string& error) const {
    auto file = texts.find(path);
    if (file == texts.end()) {
      error =
          "Die Datei " + path + " lässt sich nicht öffnen: Datei oder Verzeichnis nicht vorhanden";
      return std::nullopt;
    }
    return file->second;
  }
};

// Without files given, the reader knows no name, so each `run` with a file name fails to read it.
CommandList parse(const Words& words, const Files& files = {}) {
  return parseCommands(words, files);
}

// Builds the expected command for `status` too, which is parsed as a read of port 7 that keeps its
// own name.
Command read(std::vector<int> ports, std::string name = "read") {
  Command command;
  command.name = std::move(name);
  command.ports = std::move(ports);
  return command;
}

// directions is indexed by the port number itself, without subtracting one. Ports not listed keep
// the default of Command, which must be the same as an explicit "1=in" for the second case of the
// first test to hold.
Command init(std::vector<int> outputs) {
  Command command;
  command.name = "init";
  for (int pn : outputs) command.directions[static_cast<std::size_t>(pn)] = kOutput;
  return command;
}

// The mask is left at its default, so a parsed write without --mask must leave it there as well.
Command write(int pn, std::uint8_t value) {
  Command command;
  command.name = "write";
  command.ports = {pn};
  command.value = value;
  return command;
}

// A count of nullopt stands for a watch without --count.
Command watch(std::vector<int> ports, int intervalMs, std::optional<long> count) {
  Command command;
  command.name = "watch";
  command.ports = std::move(ports);
  command.interval = std::chrono::milliseconds(intervalMs);
  command.count = count;
  return command;
}

TEST(CommandLine, CommandsFollowEachOtherAndTakeTheirArguments) {
  // A command's port list ends at the next command name, and a port named twice is kept twice. For
  // watch, options may stand between the ports, be shortened (--cou, --int) and take their value
  // after a blank or an equals sign, while "--" is skipped and the ports go on after it. Without
  // --interval the expected interval is 100 ms.
  const struct {
    Words words;
    std::vector<Command> commands;
  } cases[] = {
      {{"init"}, {init({})}},
      {{"init", "4=out", "5=out", "1=in"}, {init({4, 5})}},
      {{"init", "4=out", "write", "4", "165", "read", "1"}, {init({4}), write(4, 165), read({1})}},
      {{"read", "1", "7", "1"}, {read({1, 7, 1})}},
      {{"status", "status"}, {read({7}, "status"), read({7}, "status")}},
      {{"watch", "4"}, {watch({4}, 100, std::nullopt)}},
      {{"watch", "4", "--interval", "20", "5", "--count=2"}, {watch({4, 5}, 20, 2)}},
      {{"watch", "--cou", "3", "--int=1", "7", "read", "2"}, {watch({7}, 1, 3), read({2})}},
      {{"watch", "4", "--", "5"}, {watch({4, 5}, 100, std::nullopt)}},
      {{"write", "1", "0x5A", "write", "2", "&HFF"}, {write(1, 0x5A), write(2, 255)}},
  };
  for (const auto& c : cases) {
    CommandList list = parse(c.words);
    EXPECT_EQ(list.error, "") << testing::PrintToString(c.words);
    EXPECT_TRUE(list.commands == c.commands) << testing::PrintToString(c.words);
  }
}

// One fault anywhere and nothing runs: the message names it.
TEST(CommandLine, ACommandLineWithAFaultGivesItsMessageAndNoCommands) {
  // An empty word appears as "" in a message, so that it can be seen. Two checks on `wait` are
  // easy to confuse: 0x28 with mask 0x08 fails because 0x20 lies outside the mask, although port 7
  // has that bit; 0x40 with mask 0x40 fits the mask but fails because port 7 has only the bits in
  // 0x38. An unknown option is named as such by watch, whereas read takes --json for a bad port
  // number.
  const struct {
    Words words;
    std::string_view message;
  } cases[] = {
      {{"reed", "1"}, "unbekannter Befehl: reed"},
      {{"read", "1", "--json"}, "read: Portnummer --json ungültig (1 bis 7)"},
      {{"init", "--json"},
       "init: --json ungültig (erwartet: PN=in oder PN=out mit PN von 1 bis 6)"},
      {{"read", "1", "write", "1"}, "write braucht eine Portnummer (1 bis 6) und einen Wert"},
      {{"read"}, "read braucht eine oder mehrere Portnummern (1 bis 7)"},
      {{"read", "0"}, "read: Portnummer 0 ungültig (1 bis 7)"},
      {{"read", "8"}, "read: Portnummer 8 ungültig (1 bis 7)"},
      {{"read", "+1"}, "read: Portnummer +1 ungültig (1 bis 7)"},
      {{"read", "01x"}, "read: Portnummer 01x ungültig (1 bis 7)"},
      {{"write", "7", "1"}, "write: Portnummer 7 ungültig (1 bis 6)"},
      {{"write", "1", "256"},
       "write: Wert 256 ungültig (0 bis 255: dezimal, 0x.. oder &H.. hexadezimal, &O.. oktal, 0b.. "
       "binär)"},
      {{"write", "1", ""},
       "write: Wert \"\" ungültig (0 bis 255: dezimal, 0x.. oder &H.. hexadezimal, &O.. oktal, "
       "0b.. binär)"},
      {{"write", "", "1"}, "write: Portnummer \"\" ungültig (1 bis 6)"},
      {{"read", ""}, "read: Portnummer \"\" ungültig (1 bis 7)"},
      {{"init", ""}, "init: \"\" ungültig (erwartet: PN=in oder PN=out mit PN von 1 bis 6)"},
      {{""}, "unbekannter Befehl: \"\""},
      {{"write", "1", "5", "6"}, "write: überzähliges Argument 6 (nur Portnummer und Wert)"},
      {{"write", "1", "2", "5", "5"}, "write: überzähliges Argument 5 (nur Portnummer und Wert)"},
      {{"init", "7=out"}, "init: 7=out ungültig (erwartet: PN=in oder PN=out mit PN von 1 bis 6)"},
      {{"init", "1=aus"}, "init: 1=aus ungültig (erwartet: PN=in oder PN=out mit PN von 1 bis 6)"},
      {{"init", "1"}, "init: 1 ungültig (erwartet: PN=in oder PN=out mit PN von 1 bis 6)"},
      {{"init", "2=out", "2=in"}, "init: Port 2 ist zweimal genannt"},
      {{"status", "1"}, "status erwartet keine Argumente"},
      {{"wait", "7", "0x78"},
       "wait: Port 7 hat nur die Bits 3 bis 5 (0x38); der Wert 0x78 würde nie erreicht"},
      {{"wait", "7", "0x40", "--mask", "0x40"},
       "wait: Port 7 hat nur die Bits 3 bis 5 (0x38); der Wert 0x40 würde nie erreicht"},
      {{"watch"}, "watch braucht eine oder mehrere Portnummern (1 bis 7)"},
      {{"watch", "4", "--interval", "0"},
       "watch: --interval braucht eine Zahl von 1 bis 86400000 (Millisekunden)"},
      {{"watch", "4", "--interval"},
       "watch: --interval braucht eine Zahl von 1 bis 86400000 (Millisekunden)"},
      {{"watch", "4", "--count", "0"}, "watch: --count braucht eine Zahl ab 1"},
      {{"watch", "4", "--count", "-2"}, "watch: --count braucht eine Zahl ab 1"},
      {{"watch", "4", "--every", "5"}, "watch: unbekannte Option --every"},
      {{"watch", "4", "-x"}, "watch: unbekannte Option -x"},
      {{"sleep"}, "sleep braucht genau eine Zeit (0 bis 86400000 Millisekunden)"},
      {{"sleep", "86400001"}, "sleep: Zeit 86400001 ungültig (0 bis 86400000 Millisekunden)"},
      {{"sleep", "1.5"}, "sleep: Zeit 1.5 ungültig (0 bis 86400000 Millisekunden)"},
      {{"pulse", "1", "0"},
       "pulse braucht eine Portnummer (1 bis 6), ein Bit (0 bis 7) und eine Zeit (0 bis 86400000 "
       "Millisekunden)"},
      {{"pulse", "7", "0", "10"}, "pulse: Portnummer 7 ungültig (1 bis 6)"},
      {{"pulse", "1", "8", "10"}, "pulse: Bit 8 ungültig (0 bis 7)"},
      {{"pulse", "1", "0", "-1"}, "pulse: Zeit -1 ungültig (0 bis 86400000 Millisekunden)"},
      {{"write", "1", "0x13", "--mask", "0x0F"},
       "write: Wert 0x13 hat Bits außerhalb der Maske 0x0F; nur die Bits der Maske werden "
       "geschrieben"},
      {{"wait", "7", "0x28", "--mask=0x08"},
       "wait: Wert 0x28 hat Bits außerhalb der Maske 0x08 und würde nie erreicht"},
      {{"wait", "7", "0x04"},
       "wait: Port 7 hat nur die Bits 3 bis 5 (0x38); der Wert 0x04 würde nie erreicht"},
      {{"set", "1"}, "set braucht eine Portnummer (1 bis 6) und ein oder mehrere Bits (0 bis 7)"},
      {{"toggle", "1", "3", "3"}, "toggle: Bit 3 ist zweimal genannt"},
      {{"selftest", "1"}, "selftest erwartet keine Argumente"},
      {{"status", "7"}, "status erwartet keine Argumente"},
      {{"run"}, "run braucht genau einen Dateinamen (- für die Standardeingabe)"},
      {{"run", "missing"},
       "run: Die Datei missing lässt sich nicht öffnen: Datei oder Verzeichnis nicht vorhanden"},
      {{"--json", "read", "1"},
       "unbekannter Befehl: --json (Optionen stehen vor dem ersten Befehl)"},
  };
  for (const auto& c : cases) {
    CommandList list = parse(c.words);
    EXPECT_EQ(list.error, c.message) << testing::PrintToString(c.words);
    // Holds also where the commands before the fault were right, as in "read 1 write 1": the good
    // read is dropped with the rest.
    EXPECT_TRUE(list.commands.empty()) << testing::PrintToString(c.words);
  }
}

// The value of `write` by the commands' rule, with the refusal naming the word.
TEST(CommandLine, WriteTakesAValueExactlyOrRefusesIt) {
  for (const CommandValueCase& c : kCommandValueCases) {
    CommandList list = parse({"write", "1", std::string(c.word)});
    // Asks whether there is a byte, not whether it is non-zero, so a word that means 0 belongs in
    // this branch too.
    if (c.byte) {
      EXPECT_EQ(list.error, "") << c.word;
      EXPECT_TRUE(list.commands ==
                  std::vector<Command>{write(1, static_cast<std::uint8_t>(*c.byte))})
          << c.word;
    } else {
      // The word comes back as it was typed, except that an empty one is shown as a pair of
      // quotes.
      EXPECT_EQ(list.error, "write: Wert " +
                                (c.word.empty() ? std::string("\"\"") : std::string(c.word)) +
                                " ungültig (0 bis 255: dezimal, 0x.. oder &H.. hexadezimal, &O.. "
                                "oktal, 0b.. binär)")
          << c.word;
      EXPECT_TRUE(list.commands.empty()) << c.word;
    }
  }
}

// A mask is a value by the same rule, and its refusal names the word too.
TEST(CommandLine, AMaskTakesAValueExactlyOrRefusesIt) {
  for (const std::string command : {"write", "wait"}) {
    for (const CommandValueCase& c : kCommandValueCases) {
      SCOPED_TRACE(command + " --mask " + std::string(c.word));
      // The value 0 has no bits that could lie outside a mask or be missing from the port, so a
      // refusal here can only be about the mask.
      CommandList list = parse({command, "4", "0", "--mask", std::string(c.word)});
      if (c.byte) {
        EXPECT_EQ(list.error, "");
        // Must be fatal, since front() on an empty list is undefined.
        ASSERT_EQ(list.commands.size(), 1u);
        EXPECT_EQ(list.commands.front().mask, *c.byte);
      } else {
        EXPECT_EQ(list.error, command + ": Maske " +
                                  (c.word.empty() ? std::string("\"\"") : std::string(c.word)) +
                                  " ungültig (0 bis 255: dezimal, 0x.. oder &H.. hexadezimal, "
                                  "&O.. oktal, 0b.. binär)");
        EXPECT_TRUE(list.commands.empty());
      }
    }
  }
}

TEST(CommandLine, RunReadsTheCommandsOfAFileInPlace) {
  Files files;
  // Each line has its own trap: a comment alone, a comment after a command, an empty line, leading
  // blanks with a carriage return at the end, two commands on one line, and a last line without a
  // newline.
  files.texts["script"] =
      "# set up\n"
      "init 1=out   # port 1 drives port 4\n"
      "\n"
      "   write 1 0x5A\r\n"
      "read 4 status\n"
      "\t#done";
  // The words around `run` show the place: the file's commands come between status and read 2, and
  // `run` itself leaves no command in the list.
  CommandList list = parse({"status", "run", "script", "read", "2"}, files);
  EXPECT_EQ(list.error, "");
  EXPECT_TRUE(list.commands == (std::vector<Command>{read({7}, "status"), init({1}), write(1, 0x5A),
                                                     read({4}), read({7}, "status"), read({2})}));
}

// A line is split as a shell splits it: what stands in double quotes is one
// word (and a value with blanks in it is refused as such).
TEST(CommandLine, ALineOfAFileTakesWordsInDoubleQuotes) {
  // Quotes may open and close inside a word, so 2"5"5 is the one word 255. Blanks and # lose their
  // meaning between quotes, and a quote loses its meaning after a # that starts a comment. A pair
  // of quotes with nothing between them is still a word, and is refused as a port number.
  const struct {
    std::string line;
    std::vector<Command> commands;
    std::string_view error;
  } cases[] = {
      {"write 1 \"0x\"A5", {write(1, 0xA5)}, ""},
      {"write 1 2\"5\"5 read 4", {write(1, 255), read({4})}, ""},
      {"write 1 \"2 5 5\"",
       {},
       "script, Zeile 1: write: Wert 2 5 5 ungültig (0 bis 255: dezimal, 0x.. oder &H.. "
       "hexadezimal, &O.. oktal, 0b.. binär)"},
      {"\"write\" \"1\" 9", {write(1, 9)}, ""},
      {"read 4 # \"not closed", {read({4})}, ""},
      {"read 4 \"#\"1 # a comment", {}, "script, Zeile 1: read: Portnummer #1 ungültig (1 bis 7)"},
      {"read 4 \"\"", {}, "script, Zeile 1: read: Portnummer \"\" ungültig (1 bis 7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Files files;
    // The file has this one line, so each message expected above names Zeile 1.
    files.texts["script"] = c.line + "\n";
    CommandList list = parse({"run", "script"}, files);
    EXPECT_EQ(list.error, c.error);
    EXPECT_TRUE(list.commands == c.commands);
  }
}

TEST(CommandLine, ABadLineOfAFileNamesItsNumberAndNothingRuns) {
  Files files;
  files.texts["script"] = "init 1=out\nwrite 1 5\n\nwrite 1 300\nread 4\n";
  files.texts["nested"] = "read 1\nrun script\n";
  files.texts["lines"] = "init\nsession\n";
  // Standard input comes through the same reader under the name "-", but the message calls it
  // Standardeingabe.
  files.texts["-"] = "read 1\nbogus\n";
  files.texts["quote"] = "read 1\nwrite 1 \"2 5 5\nread 2\n";
  const struct {
    Words words;
    std::string_view message;
  } cases[] = {
      {{"run", "script"},
       "script, Zeile 4: write: Wert 300 ungültig (0 bis 255: dezimal, 0x.. oder &H.. "
       "hexadezimal, &O.. oktal, 0b.. binär)"},
      {{"run", "lines"},
       "lines, Zeile 2: session ist in einer Befehlsdatei und einer Sitzung nicht erlaubt"},
      {{"run", "nested"},
       "nested, Zeile 2: run ist in einer Befehlsdatei und einer Sitzung nicht erlaubt"},
      {{"read", "1", "run", "-"}, "Standardeingabe, Zeile 2: unbekannter Befehl: bogus"},
      {{"run", "quote"}, "quote, Zeile 2: Anführungszeichen nicht geschlossen"},
  };
  for (const auto& c : cases) {
    CommandList list = parse(c.words, files);
    EXPECT_EQ(list.error, c.message);
    // A fault inside a file also drops the commands given beside `run`, such as the read 1 before
    // "run -".
    EXPECT_TRUE(list.commands.empty());
  }
}

}  // namespace
}  // namespace ppiterm
