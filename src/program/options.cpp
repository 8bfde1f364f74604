/*
 * Turns the command line into an Options value or one error message, and builds the usage text.
 * parseOptions lets getopt_long split the words, gives each recognised option to applyOption and
 * checks the combination once the options are read, so those rules do not depend on their order.
 * The words from the first non-option on stay unparsed in commandWords. kLongOptions is shared by
 * getopt_long, the spelling hints and isProgramOption; a new option needs an entry there and a
 * case in applyOption. Parsing works through getopt's global variables, so two calls must not
 * overlap.
 */
#include "program/options.h"

#include <getopt.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/port_report.h"
#include "commands/command.h"
#include "commands/command_table.h"
#include "util/number_text.h"

namespace ppiterm {
namespace {

// getopt_long's codes for the long options; above every character, so that
// optopt tells a long option from a short one.
enum OptionCode : int {
  // Must stay the smallest code: parseOptions takes an optopt of kSimulate or more for a long
  // option.
  kSimulate = 256,
  kDirect,
  kDevice,
  kTrace,
  kSimStatus,
  kSimState,
  kSimFault,
  kSimBoard,
  kJson,
  kFormat,
  kHelp,
  kVersion,
};

// The entry of nulls at the end is getopt_long's end mark, so loops over the table test the name
// for null before using it.
constexpr option kLongOptions[] = {
    {"simulate", no_argument, nullptr, kSimulate},
    {"direct", no_argument, nullptr, kDirect},
    {"device", required_argument, nullptr, kDevice},
    {"trace", required_argument, nullptr, kTrace},
    {"sim-status", required_argument, nullptr, kSimStatus},
    {"sim-state", required_argument, nullptr, kSimState},
    {"sim-fault", required_argument, nullptr, kSimFault},
    {"sim-board", required_argument, nullptr, kSimBoard},
    {"json", no_argument, nullptr, kJson},
    {"format", required_argument, nullptr, kFormat},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// '+': stop at the first word that is no option. ':': report a missing
// value as ':' rather than '?'.
constexpr const char* kShortOptions = "+:h";

std::string longName(int code) {
  for (const option& entry : kLongOptions) {
    if (entry.name && entry.val == code) return std::string("--") + entry.name;
  }
  // A code without a table entry is taken for a short option's character: 'h' gives "-h", while
  // kTrace was answered above with "--trace".
  return "-" + std::string(1, static_cast<char>(code));
}

// What a value-taking option needs, for the message when it is missing.
std::string missingValueText(int code) {
  // The option knows a single value, so applyOption gives this same text for a wrong value as for
  // a missing one.
  if (code == kSimBoard) return "--sim-board kennt nur none (keine Karte am simulierten Port)";
  const std::pair<int, std::string> needs[] = {
      {kDevice, "den Pfad eines Geräts (z. B. /dev/parport0)"},
      {kTrace, "einen Dateinamen"},
      {kSimState, "einen Dateinamen"},
      {kFormat, "ein Format mit Feldern wie %d (siehe --help)"},
      {kSimStatus, "ein Byte (" + std::string(kCommandValueForms) + ")"},
      {kSimFault, "einen Fehler des Rückführkabels (z. B. 4.3=0) oder none"},
  };
  for (const auto& [option, need] : needs) {
    if (option == code) return longName(code) + " braucht " + need;
  }
  // The seven options that take a value are answered above; this serves one added to the table
  // without a text of its own.
  return longName(code) + " braucht einen Wert";
}

// The long options that `word` ("--sim" or "--sim=1") may abbreviate.
std::vector<std::string> candidates(std::string_view word) {
  // The word must start with "--". In "--sim=1" the '=' is at 5, so 3 characters, "sim", are
  // taken; without '=' the count is huge and substr stops at the word's end. An empty name, as in
  // "--=1", matches every option.
  std::string_view name = word.substr(2, word.find('=') - 2);
  std::vector<std::string> names;
  for (const option& entry : kLongOptions) {
    if (entry.name && std::string_view(entry.name).starts_with(name)) {
      names.push_back(std::string("--") + entry.name);
    }
  }
  return names;
}

// Edits from `a` to `b`: a character put in, left out, changed, or two
// neighbours swapped (optimal string alignment).
std::size_t editDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b; the answer
  // is the last cell.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Against an empty text each character costs one edit, which fills the first column and the
  // first row.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      // The cheapest of leaving out a's character, putting in b's, and keeping or changing the one
      // at hand.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      // Two swapped neighbours cost one edit rather than two changes: for "jsno" and "json" the
      // last cell is d[2][2] + 1 = 1. The test for i and j above 1 keeps the indices from going
      // below zero.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The one long option that `name` (without "--") misspells: at most two
// edits away, and one for names of up to four letters; none where two are
// as near.
std::string nearestOption(std::string_view name) {
  const std::size_t allowed = name.size() <= 4 ? 1 : 2;
  std::string nearest;
  // Starting one above the limit means that a name too far away never becomes the nearest. A tie
  // at that starting value does no harm, since nearest is still empty then.
  std::size_t best = allowed + 1;
  bool tie = false;
  for (const option& entry : kLongOptions) {
    if (!entry.name) continue;
    const std::size_t distance = editDistance(name, entry.name);
    if (distance < best) {
      best = distance;
      nearest = std::string("--") + entry.name;
      tie = false;
    } else if (distance == best) {
      tie = true;
    }
  }
  // "sim-statue" is one edit from both sim-status and sim-state, so it gets no suggestion; "jsno"
  // gets --json.
  return tie ? "" : nearest;
}

std::string unknownOptionText(std::string_view word) {
  std::string text = "unbekannte Option " + std::string(word);
  if (!word.starts_with("--")) return text;
  std::vector<std::string> names = candidates(word);
  // Spelling is compared only when the word abbreviates nothing; a prefix of several options is
  // ambiguous, not misspelt.
  if (names.empty()) {
    const std::string nearest = nearestOption(word.substr(2, word.find('=') - 2));
    if (!nearest.empty()) text += "; meinten Sie " + nearest + "?";
    return text;
  }
  // Only two or more matches are listed, in table order: "--sim" names --simulate, --sim-status,
  // --sim-state, --sim-fault and --sim-board.
  if (names.size() < 2) return text;
  text = "mehrdeutige Option " + std::string(word) + " (";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
  return text + ")";
}

// One --sim-fault: a fault added to the others, or "none".
std::string addFault(std::string_view faultText, Options& options, bool& soundCable) {
  // Done for "none" too: the list is then present but empty, which differs from no --sim-fault and
  // lets combinationError see that the option was given.
  if (!options.simulatedFaults) options.simulatedFaults.emplace();
  std::vector<CableFault>& faults = *options.simulatedFaults;
  // Covers both orders: "none" after a fault finds the list filled, and a fault after "none" finds
  // soundCable set. A repeated "none" is accepted.
  if (faultText == "none" || soundCable) {
    if (faultText != "none" || !faults.empty()) {
      return "--sim-fault none (ein fehlerfreies Kabel) lässt sich nicht mit Fehlern verbinden";
    }
    soundCable = true;
    return "";
  }
  CableFaultParse parsed = parseCableFault(faultText);
  if (!parsed.fault) return "--sim-fault: " + parsed.error;
  // Added before the check, so that cableFaultConflict sees the new fault together with the
  // earlier ones.
  faults.push_back(*parsed.fault);
  if (std::string conflict = cableFaultConflict(faults); !conflict.empty()) {
    return "--sim-fault: " + conflict;
  }
  return "";
}

// Sets what a recognised option chooses. Returns the message for a value
// that cannot be used, or an empty text.
std::string applyOption(int code, Options& options, int& backEnds, bool& soundCable) {
  // getopt_long sets optarg for an option that takes a value, else null.
  const std::string_view value = optarg ? optarg : "";
  // An empty value, as in "--trace=", is answered like a missing one; options without a value have
  // a null optarg and pass.
  if (optarg && value.empty()) return missingValueText(code);
  auto choose = [&](BackEnd backEnd) {
    options.backEnd = backEnd;
    // Counts each mention, not each kind: two --device options make 2, which combinationError
    // refuses.
    ++backEnds;
  };
  switch (code) {
    case kSimulate:
      choose(BackEnd::kSimulated);
      break;
    case kDirect:
      choose(BackEnd::kDirect);
      break;
    case kDevice:
      options.device = value;
      choose(BackEnd::kPpdev);
      break;
    case kTrace:
      // A repeated --trace replaces the earlier file; only back ends are counted and only faults
      // gather.
      options.traceFile = value;
      break;
    case kSimState:
      options.simulatedStateFile = value;
      break;
    case kJson:
      options.json = true;
      break;
    case kSimFault:
      return addFault(value, options, soundCable);
    case kSimBoard:
      if (value != "none") return missingValueText(kSimBoard);
      options.simulatedBoardUnplugged = true;
      break;
    case kFormat:
      // Checked before it is stored, so a format that cannot be used ends the parse here.
      if (std::string error = reportFormatError(value); !error.empty()) return error;
      options.format = value;
      break;
    case kSimStatus:
      options.simulatedStatus = parseCommandValue(value);
      if (!options.simulatedStatus) return missingValueText(kSimStatus);
      break;
    case 'h':
    case kHelp:
      // Parsing goes on after --help, so a mistake later on the line is still reported as an
      // error.
      options.help = true;
      break;
    case kVersion:
      options.version = true;
      break;
  }
  return "";
}

// The message for options that do not go together, or an empty text.
std::string combinationError(const Options& options, int backEnds) {
  if (backEnds > 1) return "nur eine der Optionen --simulate, --device oder --direct angeben";
  const std::pair<bool, const char*> simulatedOnly[] = {
      {options.simulatedStatus.has_value(), "--sim-status"},
      {options.simulatedStateFile.has_value(), "--sim-state"},
      {options.simulatedFaults.has_value(), "--sim-fault"},
      {options.simulatedBoardUnplugged, "--sim-board"},
  };
  for (const auto& [given, name] : simulatedOnly) {
    // The back end defaults to kPpdev, so --sim-status without --simulate is refused as well.
    // Checking here rather than in applyOption allows --simulate to come after it.
    if (given && options.backEnd != BackEnd::kSimulated) {
      return std::string(name) + " gilt nur zusammen mit --simulate";
    }
  }
  // Nothing on the port keeps a state, and there is no cable.
  if (options.simulatedBoardUnplugged && options.simulatedStateFile) {
    return "--sim-board none (keine Karte) lässt sich nicht mit --sim-state verbinden";
  }
  if (options.simulatedBoardUnplugged && options.simulatedFaults) {
    return "--sim-board none (keine Karte) lässt sich nicht mit --sim-fault verbinden";
  }
  if (options.json && options.format) return "nur eine der Optionen --json und --format angeben";
  if ((options.json || options.format) && options.commandWords.empty()) {
    return std::string(options.json ? "--json" : "--format") +
           " gilt nur für Befehle, nicht für die Bildschirme";
  }
  return "";
}

}  // namespace

bool isProgramOption(std::string_view word) {
  if (!word.starts_with("--")) return false;
  // The name must match in full: "--trace=x" counts, while the abbreviation "--tra=x" does not,
  // although parseOptions takes it.
  const std::string_view name = word.substr(2, word.find('=') - 2);
  for (const option& entry : kLongOptions) {
    if (entry.name && name == entry.name) return true;
  }
  return false;
}

OptionsResult parseOptions(const std::vector<std::string_view>& arguments) {
  OptionsResult result;
  Options& options = result.options;
  auto fail = [&](std::string message) {
    // The options read up to the mistake stay in the result, so a caller must look at error before
    // using them.
    result.error = std::move(message);
    return result;
  };
  int backEnds = 0;
  bool soundCable = false;  // --sim-fault none

  // getopt_long wants a program name first and mutable C strings.
  std::vector<std::string> words{"ppiterm"};
  // Copies give each argument its own writable, null-terminated text, which a string_view does not
  // promise.
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into words, so words must not grow from here on: a reallocation would leave
  // them dangling.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  opterr = 0;  // the messages are our own
  optind = 0;  // glibc: start afresh, also after an earlier call
  for (;;) {
    int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    // Reached at the first word that is no option, at the end, or after "--"; optind then stands
    // on the first command word.
    if (code == -1) break;
    if (code == ':') return fail(missingValueText(optopt));
    if (code == '?') {
      // A long option's code here means a value it does not take: "--json=1" is answered with the
      // name --json.
      if (optopt >= kSimulate) return fail("Option " + longName(optopt) + " erwartet keinen Wert");
      if (optopt != 0) return fail(unknownOptionText("-" + std::string(1, char(optopt))));
      // With optopt 0 the long option is unknown or ambiguous; getopt_long has already stepped
      // past it, so it is the word before optind.
      return fail(unknownOptionText(words[static_cast<std::size_t>(optind - 1)]));
    }
    std::string error = applyOption(code, options, backEnds, soundCable);
    if (!error.empty()) return fail(std::move(error));
  }
  // optind counts the program name as word 0: for "--json a b" it is 2, and the commands are "a"
  // and "b".
  options.commandWords.assign(words.begin() + optind, words.end());
  // Must follow the line above, because the rule for --json and --format asks whether there are
  // commands.
  std::string error = combinationError(options, backEnds);
  if (!error.empty()) return fail(std::move(error));
  return result;
}

std::string usageText() {
  // The option names and the default device are written out by hand here, so a change to
  // kLongOptions or to the defaults in Options needs one here too. The first literal is made a
  // std::string because two literals cannot be joined with +.
  return std::string(
             "Aufruf: ppiterm [PORT] [--trace DATEI]                       die Bildschirme\n"
             "       ppiterm [PORT] [--trace DATEI] [--json | --format FMT] BEFEHL ...\n"
             "                                              Befehle, ohne Bildschirm\n") +
         "\n"
         "Steuert eine E/A-Karte mit zwei 8255 am Druckerport 0x378 (EPP).\n"
         "\n"
         "PORT (eine der drei Optionen; ohne sie: ppdev an /dev/parport0):\n"
         "  --device PFAD      das ppdev-Gerät PFAD benutzen\n"
         "  --direct           direkter Portzugriff (x86; braucht Root-Rechte, die das\n"
         "                     Programm gleich nach dem Öffnen abgibt)\n"
         "  --simulate         simulierte Karte mit Rückführkabel, keine Hardware nötig\n"
         "  --sim-status BYTE  dazu: Statusleitungen des simulierten Ports (Vorgabe 0x78)\n"
         "  --sim-state DATEI  dazu: die simulierte Karte in DATEI halten, so dass\n"
         "                     mehrere Aufrufe dieselbe Karte sehen\n"
         "  --sim-fault FEHLER\n"
         "                     dazu: ein Fehler des Rückführkabels, auch mehrmals:\n"
         "                     4.3=0, 4.3=1, 4.3=open, 4.3=4.5 (Brücke) oder none\n"
         "  --sim-board none   dazu: keine Karte am simulierten Port; jeder EPP-Zugriff\n"
         "                     läuft in die Zeitüberschreitung\n"
         "\n"
         "  --trace DATEI      jeden Portzugriff an DATEI anhängen (z. B. \"W 37B EB\")\n"
         "  --json             Befehle geben je Zeile ein JSON-Objekt aus\n"
         "  --format FMT       Befehle geben je Portwert FMT aus, mit den Feldern %p Port,\n"
         "                     %n Name, %d dezimal, %x hexadezimal, %b Bits, %P vorheriger\n"
         "                     Wert, %c geänderte Bits, %t Zeit (ISO 8601), %s Sekunden\n"
         "                     seit 1970, %% Prozentzeichen; \\n Zeilenwechsel,\n"
         "                     \\t Tabulator, \\\\ Rückstrich\n"
         "  --help             diesen Text zeigen\n"
         "  --version          die Version zeigen\n"
         "\n"
         "Befehle (auch mehrere hintereinander; läuft keiner, wenn einer fehlerhaft ist):\n" +
         commandsUsageText() +
         "\n"
         "Exit-Status der Befehle: 0 fertig, 1 Port, Datei von --sim-state oder\n"
         "Standardausgabe nicht nutzbar, 2 fehlerhafter Befehl, 3 keine Antwort der\n"
         "Karte, 4 Protokoll (--trace) unvollständig, 5 wait erreichte den Wert nicht\n"
         "rechtzeitig, 6 Selbsttest fand einen Fehler.\n"
         "\n"
         "Optionen dürfen abgekürzt werden, solange sie eindeutig bleiben (--simu für\n"
         "--simulate); \"--\" beendet die Optionen.\n";
}

}  // namespace ppiterm
