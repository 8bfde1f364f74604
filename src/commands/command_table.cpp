/*
 * Keeps the script commands in one constant table and serves it as a span, by name and as help
 * text. An entry pairs a parser, which fills a Command from the words after the name, with a run
 * that later works from that Command alone. Nothing here changes at run time, so pointers and
 * spans into the table stay valid for the whole program.
 */
#include "commands/command_table.h"

#include <algorithm>

namespace ppiterm {
namespace {

// check [--selftest]; its run is the program's, as it opens the port itself.
std::string parseCheck(const Arguments& arguments, Command& command) {
  for (std::string_view word : arguments) {
    // The match is exact, and withSelfTest also remembers a first --selftest, so a second one is
    // refused.
    if (word != "--selftest" || command.withSelfTest) {
      return "check: " + std::string(word) + " unbekannt (nur --selftest)";
    }
    command.withSelfTest = true;
  }
  return "";
}

// The trailing flags are holdsBoard, commandLineOnly and standsAlone; left out, they are true,
// false, false. With holdsBoard false the runner calls the run directly, so a long wait does not
// keep the shared board. set, clear and toggle share one parser and run, so only the Command tells
// them apart. check and run have no run function and must not reach the runner.
constexpr CommandEntry kCommands[] = {
    {"init", "[PN=in|out ...]",
     "Karte zurücksetzen, beide 8255 programmieren (ungenannte\n"
     "Ports 1-6: Eingang); zeigt die beiden Steuerworte",
     parseInit, runInit},
    {"read", "PN ...", "Ports lesen; 1-6: Ports der 8255, 7: Statusleitungen", parsePorts, runRead},
    {"write", "PN WERT [--mask MASKE]",
     "Byte an Port PN (1-6); WERT 0-255 dezimal, 0xFF,\n"
     "&HFF, &O377 oder 0b11111111; mit --mask nur die\n"
     "Bits der Maske",
     parseWrite, runWrite},
    {"set", "PN BIT ...", "Bits (0-7) von Port PN (1-6) auf 1 setzen", parseBits, runBits},
    {"clear", "PN BIT ...", "Bits von Port PN auf 0 setzen", parseBits, runBits},
    {"toggle", "PN BIT ...", "Bits von Port PN umschalten", parseBits, runBits},
    {"status", "", "wie read 7", parseStatus, runRead},
    {"pulse", "PN BIT MS",
     "Bit von Port PN (1-6) setzen, MS Millisekunden halten\n"
     "und wieder löschen; zeigt beide Werte",
     parsePulse, runPulse, false},
    {"sleep", "MS", "MS Millisekunden warten (0 bis 86400000)", parseSleep, runSleep, false},
    {"watch", "PN ... [--interval MS] [--count N] [--for MS] [--vcd DATEI]",
     "alle MS Millisekunden lesen (Vorgabe 100) und jede\n"
     "Änderung mit Zeitstempel, vorherigem Wert und\n"
     "geänderten Bits zeigen; Ende nach N Änderungen, nach\n"
     "--for MS oder mit Strg+C; --vcd: Signalverlauf in DATEI,\n"
     "je Bit ein Signal (mit --vcd-vectors je Port ein Vektor)",
     parseWatch, runWatch, false},
    {"selftest", "",
     "Karte und Rückführkabel prüfen: jede Leitung in beiden\n"
     "Richtungen, jeder Fehler mit seinem Bit; treibt alle\n"
     "Ausgänge und setzt die Karte danach zurück",
     parseNoArguments, runSelfTestCommand},
    {"wait", "PN WERT [--mask MASKE] [--timeout MS] [--interval MS]",
     "Port PN alle MS Millisekunden (Vorgabe 10) lesen, bis\n"
     "(Wert UND MASKE) gleich WERT ist; nach --timeout MS\n"
     "(Vorgabe 10000) Status 5",
     parseWait, runWait, false},
    {"session", "",
     "Befehle zeilenweise von der Standardeingabe lesen und\n"
     "jede Zeile sofort beantworten; Ende mit der Eingabe",
     parseNoArguments, runSession, false, true},
    {"check", "[--selftest]",
     "die Kette vom PC zur Karte prüfen: Treiber, Gerät,\n"
     "Rechte, EPP, Belegung, Antwort der Karte; je Schritt\n"
     "eine Zeile mit Befund und Abhilfe; --selftest: dazu\n"
     "der Selbsttest; steht allein",
     parseCheck, nullptr, false, true, true},
    {"run", "DATEI",
     "die Befehle aus DATEI (- für die Standardeingabe), auch\n"
     "mehrere je Zeile; # beginnt einen Kommentar",
     nullptr, nullptr, true, true},
};

constexpr std::size_t kHelpColumn = 24;

}  // namespace

std::span<const CommandEntry> commandTable() {
  return kCommands;
}

// Names match whole and in their exact case; the result points into the table and is not the
// caller's to free.
const CommandEntry* findCommand(std::string_view name) {
  auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                            [&](const CommandEntry& entry) { return entry.name == name; });
  return found == std::end(kCommands) ? nullptr : found;
}

std::string commandsUsageText() {
  std::string text;
  for (const CommandEntry& entry : kCommands) {
    std::string head = "  " + std::string(entry.name);
    if (!entry.synopsis.empty()) head += " " + std::string(entry.synopsis);
    // Two blanks must fit after the head: init's has 22 characters and just stays beside its help,
    // write's has 30 and gets its own line. It is then cleared, as the resize below would cut it
    // to 24.
    if (head.size() + 2 > kHelpColumn) {
      text += head + "\n";
      head.clear();
    }
    std::string_view help = entry.help;
    // The body runs once even for an empty help, so the head is still printed.
    do {
      const std::size_t end = help.find('\n');
      head.resize(kHelpColumn, ' ');
      text += head + std::string(help.substr(0, end)) + "\n";
      head.clear();
      help = end == help.npos ? std::string_view() : help.substr(end + 1);
    } while (!help.empty());
  }
  return text;
}

}  // namespace ppiterm
