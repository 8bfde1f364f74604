/*
 * Checks how the command line becomes Options: defaults, values, abbreviations, refused
 * combinations and the words left over as commands. The tests call parseOptions through a small
 * helper and compare either the fields or the exact German error text, where an empty error means
 * success. One helper goes on to parseCommands, because some wrong lines pass the options and fail
 * only as commands.
 */
#include "program/options.h"

#include <gtest/gtest.h>

#include "commands/command_parser.h"

namespace ppiterm {
namespace {

OptionsResult parse(std::vector<std::string_view> arguments) {
  return parseOptions(arguments);
}

// The message for a whole command line: options, then commands.
std::string commandLineError(std::vector<std::string_view> arguments) {
  // An option error wins; the command words are parsed only when the options were accepted.
  OptionsResult result = parseOptions(arguments);
  if (!result.error.empty()) return result.error;
  // Stands in for reading files: each request fails with a message, so the test does not depend on
  // the disk.
  auto noFiles = [](const std::string&, std::string& error) -> std::optional<std::string> {
    error = "no files here";
    return std::nullopt;
  };
  return parseCommands(result.options.commandWords, noFiles).error;
}

TEST(Options, WithoutArgumentsThePpdevDeviceIsUsed) {
  OptionsResult result = parse({});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.options.backEnd, BackEnd::kPpdev);
  EXPECT_EQ(result.options.device, "/dev/parport0");
  EXPECT_FALSE(result.options.traceFile);
}

TEST(Options, BackEndsAndValues) {
  // Both spellings of a value are covered, as the next word and after "=", and the status both in
  // hexadecimal and in decimal.
  OptionsResult simulate = parse({"--simulate", "--trace", "/tmp/t", "--sim-status", "0xFF"});
  EXPECT_EQ(simulate.error, "");
  EXPECT_EQ(simulate.options.backEnd, BackEnd::kSimulated);
  EXPECT_EQ(simulate.options.traceFile, "/tmp/t");
  EXPECT_EQ(simulate.options.simulatedStatus, 0xFF);

  OptionsResult device = parse({"--device=/dev/parport1", "--trace=x"});
  EXPECT_EQ(device.error, "");
  EXPECT_EQ(device.options.device, "/dev/parport1");
  EXPECT_EQ(device.options.traceFile, "x");

  EXPECT_EQ(parse({"--direct"}).options.backEnd, BackEnd::kDirect);
  EXPECT_EQ(parse({"--simulate", "--sim-status=199"}).options.simulatedStatus, 199);
  EXPECT_TRUE(parse({"--help"}).options.help);
  EXPECT_TRUE(parse({"--version"}).options.version);
}

TEST(Options, CommandLinesThatAreRefused) {
  // "simulate" without dashes is no option, so it becomes a command word and is refused by
  // parseCommands. For the status, 256 is one more than a byte holds, "0x" has no digits and
  // "12abc" has characters left after the number.
  const std::vector<std::vector<std::string_view>> refused = {
      {"--bogus"},
      {"simulate"},
      {"--simulate", "--direct"},
      {"--simulate", "--device", "/dev/parport0"},
      {"--device"},
      {"--device="},
      {"--trace"},
      {"--simulate", "--sim-status", "256"},
      {"--simulate", "--sim-status", "0x"},
      {"--simulate", "--sim-status", "-1"},
      {"--simulate", "--sim-status", "12abc"},
      {"--simulate", "--sim-status"},
      {"--sim-status", "5"},  // only the simulated port has a settable status
      {"--simulate=yes"},
  };
  for (const auto& arguments : refused) {
    // Only the presence of a message matters here; the wording is compared in
    // MessagesNameTheFault.
    EXPECT_NE(commandLineError(arguments), "") << testing::PrintToString(arguments);
  }
}

TEST(Options, CableFaultsAddUpAndNoneIsASoundCable) {
  OptionsResult faults = parse({"--simulate", "--sim-fault", "4.3=0", "--sim-fault=1.5=4.6"});
  EXPECT_EQ(faults.error, "");
  ASSERT_TRUE(faults.options.simulatedFaults);
  // The second fault was given as 1.5=4.6 but is expected as 4.5=4.6: a line named through port 1
  // is stored under its port 4 name. The order of the options is kept.
  EXPECT_EQ(*faults.options.simulatedFaults,
            (std::vector{*parseCableFault("4.3=0").fault, *parseCableFault("4.5=4.6").fault}));
  EXPECT_FALSE(parse({"--simulate"}).options.simulatedFaults) << "the state file's faults stay";
  // "none" gives a list that is present but empty, unlike the missing list above. Code that reads
  // this field must keep the two apart.
  EXPECT_EQ(parse({"--simulate", "--sim-fault", "none"}).options.simulatedFaults,
            std::vector<CableFault>{});

  // The first case depends on the common name: 1.3 is the same line as 4.3, so it clashes although
  // the texts differ. "none" is refused both before and after a fault, so the check may not depend
  // on the order of the options.
  const struct {
    std::vector<std::string_view> arguments;
    std::string_view message;
  } refused[] = {
      {{"--simulate", "--sim-fault", "4.3=0", "--sim-fault", "1.3=open"},
       "--sim-fault: Die Leitung 4.3 hat schon einen Fehler; jede Leitung kann nur einen haben"},
      {{"--simulate", "--sim-fault", "none", "--sim-fault", "4.3=0"},
       "--sim-fault none (ein fehlerfreies Kabel) lässt sich nicht mit Fehlern verbinden"},
      {{"--simulate", "--sim-fault", "4.3=0", "--sim-fault", "none"},
       "--sim-fault none (ein fehlerfreies Kabel) lässt sich nicht mit Fehlern verbinden"},
      {{"--simulate", "--sim-fault="},
       "--sim-fault braucht einen Fehler des Rückführkabels (z. B. 4.3=0) oder none"},
      {{"--sim-fault", "4.3=0"}, "--sim-fault gilt nur zusammen mit --simulate"},
      {{"--simulate", "--sim-fault", "4.3=5.5"},
       "--sim-fault: \"4.3=5.5\": Eine Brücke verbindet zwei Leitungen desselben Portpaars "
       "(z. B. 4.3=4.5)"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(parse(c.arguments).error, c.message) << testing::PrintToString(c.arguments);
  }
}

TEST(Options, UnambiguousAbbreviationsAreTheOptionsTheyBegin) {
  // "--simu" is enough because the other names starting with "--sim" go on with a dash. The status
  // needs "--sim-statu", since "--sim-stat" also begins --sim-state.
  OptionsResult result = parse({"--simu", "--tr", "/tmp/t", "--sim-statu=7"});
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.options.backEnd, BackEnd::kSimulated);
  EXPECT_EQ(result.options.traceFile, "/tmp/t");
  EXPECT_EQ(result.options.simulatedStatus, 7);
  EXPECT_EQ(parse({"--dev=/dev/parport2"}).options.device, "/dev/parport2");
  EXPECT_TRUE(parse({"--h"}).options.help);
}

// Every message is German and names what was wrong.
TEST(Options, MessagesNameTheFault) {
  // The texts are compared in full, so a changed wording or a new option that shares a beginning
  // has to be followed up here: "--si" lists all five names it could mean. For
  // "--devcie=/dev/parport0" the message repeats the whole word, while the suggestion goes by the
  // name before "=". "--jo" gets no suggestion, although "--jsno" does. 0x100 is 256, just past a
  // byte. A "none" for --sim-fault still counts as a given fault option and therefore clashes with
  // --sim-board none.
  const struct {
    std::vector<std::string_view> arguments;
    std::string_view message;
  } cases[] = {
      {{"--bogus"}, "unbekannte Option --bogus"},
      {{"--simualte"}, "unbekannte Option --simualte; meinten Sie --simulate?"},
      {{"--devcie=/dev/parport0"},
       "unbekannte Option --devcie=/dev/parport0; meinten Sie --device?"},
      {{"--jsno"}, "unbekannte Option --jsno; meinten Sie --json?"},
      {{"--jo"}, "unbekannte Option --jo"},
      {{"-x"}, "unbekannte Option -x"},
      {{"--si"},
       "mehrdeutige Option --si (--simulate, --sim-status, --sim-state, --sim-fault, "
       "--sim-board)"},
      {{"--d=5"}, "mehrdeutige Option --d=5 (--direct, --device)"},
      {{"--simulate=yes"}, "Option --simulate erwartet keinen Wert"},
      {{"--simulate", "--trace"}, "--trace braucht einen Dateinamen"},
      {{"--device="}, "--device braucht den Pfad eines Geräts (z. B. /dev/parport0)"},
      {{"--simulate", "--sim-status", "0x100"},
       "--sim-status braucht ein Byte (0 bis 255: dezimal, 0x.. oder &H.. hexadezimal, &O.. oktal, "
       "0b.. binär)"},
      {{"--sim-status", "5"}, "--sim-status gilt nur zusammen mit --simulate"},
      {{"--direct", "--simulate"},
       "nur eine der Optionen --simulate, --device oder --direct angeben"},
      {{"--simulate", "--sim-state"}, "--sim-state braucht einen Dateinamen"},
      {{"--sim-state", "s", "read", "1"}, "--sim-state gilt nur zusammen mit --simulate"},
      {{"--simulate", "--json"}, "--json gilt nur für Befehle, nicht für die Bildschirme"},
      {{"--simulate", "--sim-board", "off"},
       "--sim-board kennt nur none (keine Karte am simulierten Port)"},
      {{"--sim-board", "none"}, "--sim-board gilt nur zusammen mit --simulate"},
      {{"--simulate", "--sim-board", "none", "--sim-state", "s"},
       "--sim-board none (keine Karte) lässt sich nicht mit --sim-state verbinden"},
      {{"--simulate", "--sim-fault", "none", "--sim-board", "none"},
       "--sim-board none (keine Karte) lässt sich nicht mit --sim-fault verbinden"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.arguments).error, c.message) << testing::PrintToString(c.arguments);
  }
}

// The options end at the first word that is none, or at "--": the rest are
// the commands, even words that look like options.
TEST(Options, CommandWordsFollowTheOptions) {
  // --json is accepted here because commands follow; without them it is an error. "--trace" comes
  // after "read", so it stays a command word and no trace file is set.
  OptionsResult result = parse({"--simulate", "--json", "read", "1", "--trace", "t"});
  EXPECT_EQ(result.error, "");
  EXPECT_TRUE(result.options.json);
  EXPECT_FALSE(result.options.traceFile);
  EXPECT_EQ(result.options.commandWords, (std::vector<std::string>{"read", "1", "--trace", "t"}));
  // The "--" only marks the end of the options and is not passed on as a command word.
  EXPECT_EQ(parse({"--simulate", "--", "--help"}).options.commandWords,
            std::vector<std::string>{"--help"});
  EXPECT_FALSE(parse({"--simulate", "--", "--help"}).options.help);
  EXPECT_EQ(parse({"--simulate", "--sim-state=s"}).options.simulatedStateFile, "s");
}

TEST(Options, TheUsageIsGerman) {
  // Only the beginning is compared, so the rest of the text can change without touching this test.
  EXPECT_TRUE(usageText().starts_with("Aufruf: ppiterm ")) << usageText();
}

}  // namespace
}  // namespace ppiterm
