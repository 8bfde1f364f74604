#include "process/command_line.h"

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "app/port_operations.h"
#include "bus/read_to_end.h"
#include "bus/system_error_text.h"
#include "console/cp437_text.h"
#include "console/entry_item.h"
#include "process/getopt_words.h"
#include "process/hex_byte.h"
#include "process/whole_number.h"

namespace ppiterm {
namespace {

constexpr std::string_view kCommandWords[] = {"init", "read", "write", "status", "watch", "run"};
constexpr long kMaxInterval = 86'400'000;  // a day, in milliseconds
constexpr std::size_t kMaxScriptSize = 1 << 20;

bool isCommandWord(std::string_view word) {
  return std::find(std::begin(kCommandWords), std::end(kCommandWords), word) !=
         std::end(kCommandWords);
}

// A whole word of decimal digits from `low` to `high`.
std::optional<long> parseNumberWord(std::string_view word, long low, long high) {
  std::optional<unsigned long> value = parseWholeNumber<unsigned long>(word);
  if (!value || *value < static_cast<unsigned long>(low) ||
      *value > static_cast<unsigned long>(high)) {
    return std::nullopt;
  }
  return static_cast<long>(*value);
}

std::optional<int> parsePort(std::string_view word, int last) {
  auto pn = parseNumberWord(word, kFirstPort, last);
  if (!pn) return std::nullopt;
  return static_cast<int>(*pn);
}

// A word of the command line as a message shows it: an empty one as "".
std::string shown(std::string_view word) {
  return word.empty() ? std::string("\"\"") : std::string(word);
}

std::string portRangeText(int last) {
  return "(1 bis " + std::to_string(last) + ")";
}

using Arguments = std::vector<std::string_view>;

std::string parseInit(const Arguments& arguments, Command& command) {
  std::array<bool, 7> named{};
  for (std::string_view argument : arguments) {
    std::size_t equals = argument.find('=');
    std::optional<int> pn;
    std::string_view direction;
    if (equals != argument.npos) {
      pn = parsePort(argument.substr(0, equals), kLastBoardPort);
      direction = argument.substr(equals + 1);
    }
    if (!pn || (direction != "in" && direction != "out")) {
      return "init: " + shown(argument) +
             " ungültig, erwartet PN=in oder PN=out mit PN von 1 bis 6";
    }
    auto index = static_cast<std::size_t>(*pn);
    if (named[index]) return "init: Port " + std::to_string(*pn) + " ist zweimal genannt";
    named[index] = true;
    command.directions[index] = direction == "in" ? kInput : kOutput;
  }
  return "";
}

std::string parsePorts(std::string_view name, const Arguments& arguments, Command& command) {
  for (std::string_view argument : arguments) {
    std::optional<int> pn = parsePort(argument, kStatusLinesPort);
    if (!pn) {
      return std::string(name) + ": Portnummer " + shown(argument) + " ungültig " +
             portRangeText(kStatusLinesPort);
    }
    command.ports.push_back(*pn);
  }
  if (command.ports.empty()) {
    return std::string(name) + " braucht eine oder mehrere Portnummern " +
           portRangeText(kStatusLinesPort);
  }
  return "";
}

std::string parseWrite(const Arguments& arguments, Command& command) {
  if (arguments.size() < 2) {
    return "write braucht eine Portnummer " + portRangeText(kLastBoardPort) + " und einen Wert";
  }
  if (arguments.size() > 2) {
    return "write: überzähliges Argument " + shown(arguments[2]) +
           " (nur Portnummer und Wert; einen Wert mit Leerzeichen in Anführungszeichen setzen)";
  }
  std::optional<int> pn = parsePort(arguments[0], kLastBoardPort);
  if (!pn) {
    return "write: Portnummer " + shown(arguments[0]) + " ungültig " +
           portRangeText(kLastBoardPort);
  }
  std::optional<std::uint8_t> value = parseCommandByte(arguments[1]);
  if (!value) {
    return "write: Wert " + shown(arguments[1]) +
           " ungültig (0 bis 255: dezimal, &H.. hexadezimal, &O.. oktal oder 0x..)";
  }
  command.ports = {*pn};
  command.value = *value;
  return "";
}

enum WatchOption : int { kInterval = 256, kCount };

constexpr option kWatchOptions[] = {
    {"interval", required_argument, nullptr, kInterval},
    {"count", required_argument, nullptr, kCount},
    {nullptr, 0, nullptr, 0},
};

std::string watchValueText(int code) {
  if (code == kInterval) {
    return "watch: --interval braucht eine Zahl von 1 bis " + std::to_string(kMaxInterval) +
           " (Millisekunden)";
  }
  return "watch: --count braucht eine Zahl ab 1";
}

std::string parseWatch(const Arguments& arguments, Command& command) {
  GetoptWords words("watch", arguments);
  Arguments ports;
  opterr = 0;
  optind = 0;
  // '-': the ports come back in order as code 1, whatever POSIXLY_CORRECT says.
  for (;;) {
    int code = getopt_long(words.count(), words.pointers(), "-:", kWatchOptions, nullptr);
    if (code == -1) break;
    switch (code) {
      case 1:
        ports.push_back(optarg);
        break;
      case kInterval: {
        auto interval = parseNumberWord(optarg, 1, kMaxInterval);
        if (!interval) return watchValueText(kInterval);
        command.interval = std::chrono::milliseconds(*interval);
        break;
      }
      case kCount: {
        auto count = parseNumberWord(optarg, 1, std::numeric_limits<long>::max());
        if (!count) return watchValueText(kCount);
        command.count = count;
        break;
      }
      case ':':
        return watchValueText(optopt);
      default:
        if (optopt != 0) return "watch: unbekannte Option -" + std::string(1, char(optopt));
        return "watch: unbekannte Option " + words[optind - 1];
    }
  }
  for (int i = optind; i < words.count(); ++i) ports.push_back(words[i]);
  return parsePorts("watch", ports, command);
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The words of one line of a command file, split as a shell splits them:
// blanks part the words, a part in double quotes belongs to its word with
// the quotes removed, and "#" at the start of a word begins a comment.
// None when a quote is not closed.
std::optional<std::vector<std::string>> lineWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    std::string word;
    while (i < line.size() && !isBlank(line[i])) {
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      std::size_t close = line.find('"', i + 1);
      if (close == line.npos) return std::nullopt;
      word.append(line.substr(i + 1, close - i - 1));
      i = close + 1;
    }
    words.push_back(std::move(word));
  }
  return words;
}

std::string parseWords(const std::vector<std::string>& words, bool inScript,
                       const ScriptReader& read, std::vector<Command>& commands);

std::string parseScript(const std::string& path, const ScriptReader& read,
                        std::vector<Command>& commands) {
  std::string error;
  std::optional<std::string> text = read(path, error);
  if (!text) return "run: " + error;
  std::string_view rest = *text;
  for (int number = 1; !rest.empty(); ++number) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == rest.npos ? std::string_view() : rest.substr(end + 1);
    std::optional<std::vector<std::string>> words = lineWords(line);
    std::string lineError =
        words ? parseWords(*words, true, read, commands) : "Anführungszeichen nicht geschlossen";
    if (!lineError.empty()) {
      return (path == "-" ? std::string("Standardeingabe") : path) + ", Zeile " +
             std::to_string(number) + ": " + lineError;
    }
  }
  return "";
}

std::string parseWords(const std::vector<std::string>& words, bool inScript,
                       const ScriptReader& read, std::vector<Command>& commands) {
  std::size_t i = 0;
  while (i < words.size()) {
    const std::string& name = words[i];
    if (!isCommandWord(name)) {
      std::string text = "unbekannter Befehl: " + shown(name);
      if (name.starts_with("-")) text += " (Optionen stehen vor dem ersten Befehl)";
      return text;
    }
    Arguments arguments;
    for (++i; i < words.size() && !isCommandWord(words[i]); ++i) arguments.push_back(words[i]);

    Command command;
    command.name = name;
    std::string error;
    if (name == "init") {
      command.kind = Command::Kind::kInit;
      error = parseInit(arguments, command);
    } else if (name == "read") {
      error = parsePorts(name, arguments, command);
    } else if (name == "status") {
      if (!arguments.empty()) error = "status erwartet keine Argumente";
      command.ports = {kStatusLinesPort};
    } else if (name == "write") {
      command.kind = Command::Kind::kWrite;
      error = parseWrite(arguments, command);
    } else if (name == "watch") {
      command.kind = Command::Kind::kWatch;
      error = parseWatch(arguments, command);
    } else {  // run
      if (inScript) return "run ist in einer Befehlsdatei nicht erlaubt";
      if (arguments.size() != 1) {
        return "run braucht genau einen Dateinamen (- für die Standardeingabe)";
      }
      error = parseScript(std::string(arguments[0]), read, commands);
      if (!error.empty()) return error;
      continue;
    }
    if (!error.empty()) return error;
    commands.push_back(std::move(command));
  }
  return "";
}

}  // namespace

std::optional<std::uint8_t> parseCommandByte(std::string_view word) {
  // Read as the terminal's UTF-8 is read into the entry.
  std::optional<Cp437String> item = entryItem(utf8ToCp437(word));
  if (!item) return std::nullopt;
  std::string_view text = codeBytes(*item);
  if (hasHexBytePrefix(text)) return parseHexByte(text);
  ByteEntryVerdict verdict = judgeByteEntry(*item);
  if (verdict.kind != ByteEntryVerdict::Kind::kAccepted) return std::nullopt;
  return verdict.byte;
}

CommandList parseCommands(const std::vector<std::string>& words, const ScriptReader& read) {
  CommandList list;
  list.error = parseWords(words, false, read, list.commands);
  if (!list.error.empty()) list.commands.clear();
  return list;
}

std::optional<std::string> readScriptFile(const std::string& path, std::string& error) {
  int fd = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  std::string name = path == "-" ? std::string("Die Standardeingabe") : "Die Datei " + shown(path);
  if (fd < 0) {
    error = name + " lässt sich nicht öffnen: " + systemErrorText(errno);
    return std::nullopt;
  }
  ReadToEnd read = readToEnd(fd, kMaxScriptSize);
  if (fd != 0) ::close(fd);
  if (read.errorNumber != 0) {
    error = name + " lässt sich nicht lesen: " + systemErrorText(read.errorNumber);
    return std::nullopt;
  }
  if (read.text.size() > kMaxScriptSize) {
    error = name + " ist zu groß für eine Befehlsdatei (mehr als 1 MiB)";
    return std::nullopt;
  }
  return std::move(read.text);
}

}  // namespace ppiterm
