#include "process/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "process/command_table.h"
#include "process/command_words.h"
#include "util/read_to_end.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

constexpr std::size_t kMaxScriptSize = 1 << 20;

// What one call takes in all, from the command line and its command files
// together, so that its memory stays bounded however often a large file is
// named: words, and bytes of command files.
constexpr std::size_t kMaxWords = 250'000;
constexpr std::size_t kMaxScriptBytes = 4 << 20;

struct Budget {
  std::size_t words = 0;
  std::size_t scriptBytes = 0;
};

bool isCommandWord(std::string_view word) {
  return findCommand(word) != nullptr;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string parseWords(const std::vector<std::string>& words, bool inScript,
                       const ScriptReader& read, std::vector<Command>& commands, Budget& budget);

std::string parseScript(const std::string& path, const ScriptReader& read,
                        std::vector<Command>& commands, Budget& budget) {
  std::string error;
  std::optional<std::string> text = read(path, error);
  if (!text) return "run: " + error;
  budget.scriptBytes += text->size();
  if (budget.scriptBytes > kMaxScriptBytes) {
    return "run: Die Befehlsdateien sind zusammen größer als 4 MiB, mehr nimmt ein Aufruf "
           "nicht. Tipp: Teilen Sie die Befehle auf mehrere Aufrufe auf.";
  }
  std::string_view rest = *text;
  for (int number = 1; !rest.empty(); ++number) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == rest.npos ? std::string_view() : rest.substr(end + 1);
    std::optional<std::vector<std::string>> words = lineWords(line);
    std::string lineError = words ? parseWords(*words, true, read, commands, budget)
                                  : "Anführungszeichen nicht geschlossen";
    if (!lineError.empty()) {
      return (path == "-" ? std::string("Standardeingabe") : shown(path)) + ", Zeile " +
             std::to_string(number) + ": " + lineError;
    }
  }
  return "";
}

std::string parseWords(const std::vector<std::string>& words, bool inScript,
                       const ScriptReader& read, std::vector<Command>& commands, Budget& budget) {
  budget.words += words.size();
  if (budget.words > kMaxWords) {
    return "Zu viele Wörter: Befehlszeile und Befehlsdateien dürfen zusammen höchstens " +
           std::to_string(kMaxWords) +
           " Wörter umfassen. Tipp: Teilen Sie die Befehle auf mehrere Aufrufe auf.";
  }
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

    const CommandEntry& entry = *findCommand(name);
    if (inScript && entry.commandLineOnly) {
      return name + " ist in einer Befehlsdatei und einer Sitzung nicht erlaubt";
    }
    if (!entry.parse) {  // run
      if (arguments.size() != 1) {
        return "run braucht genau einen Dateinamen (- für die Standardeingabe)";
      }
      std::string error = parseScript(std::string(arguments[0]), read, commands, budget);
      if (!error.empty()) return error;
      continue;
    }
    Command command;
    command.name = name;
    std::string error = entry.parse(arguments, command);
    if (!error.empty()) return error;
    commands.push_back(std::move(command));
  }
  return "";
}

}  // namespace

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

CommandList parseCommands(const std::vector<std::string>& words, const ScriptReader& read) {
  CommandList list;
  Budget budget;
  list.error = parseWords(words, false, read, list.commands, budget);
  if (!list.error.empty()) list.commands.clear();
  return list;
}

CommandList parseCommandLine(std::string_view line) {
  CommandList list;
  std::optional<std::vector<std::string>> words = lineWords(line);
  Budget budget;
  list.error = words ? parseWords(*words, true, nullptr, list.commands, budget)
                     : "Anführungszeichen nicht geschlossen";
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
