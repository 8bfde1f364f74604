/*
 * Turns words from the command line, a command file or a session line into Command objects.
 * Parser::words cuts the words into commands and hands each one to a callback; for run it goes
 * through script(), which splits every line of the file with lineWords and calls words() again.
 * forEachCommand passes commands on as they are parsed, so those before an error have already been
 * taken. parseCommands and parseCommandLine collect them instead and return either the whole list
 * or an error with no commands.
 */
#include "commands/command_parser.h"

#include "commands/command.h"
#include "commands/command_table.h"

namespace ppiterm {
namespace {

bool isCommandWord(std::string_view word) {
  return findCommand(word) != nullptr;
}

// The carriage return counts as blank, so lines that end in CR LF give the same words as those
// ending in LF.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// A command file's text, held whole (for parseCommands).
class TextLines : public ScriptLines {
 public:
  // `rest_` is a view into `text_`, so `text_` must be declared first and the object must not be
  // copied or moved.
  explicit TextLines(std::string text) : text_(std::move(text)), rest_(text_) {}
  Next next(std::string& line, std::string&) override {
    if (rest_.empty()) return Next::kEnd;
    const std::size_t end = rest_.find('\n');
    std::string_view part = rest_.substr(0, end);
    // A newline at the very end leaves `rest_` empty, so "a\n" is one line, not two. An empty line
    // in between is still returned and counted.
    rest_ = end == rest_.npos ? std::string_view() : rest_.substr(end + 1);
    if (part.size() > kMaxScriptLine) return Next::kTooLong;
    line = part;
    return Next::kLine;
  }

 private:
  std::string text_;
  std::string_view rest_;
};

// Both callbacks are kept for the whole run, and `stopped` is shared by words() and script(): once
// it is set, the loops at both levels end without an error and the remaining words go unchecked.
class Parser {
 public:
  Parser(ScriptOpener open, std::function<bool(Command&&)> take)
      : open_(std::move(open)), take_(std::move(take)) {}

  // The commands of `words`; an error, or empty. `stopped` once take_ said so.
  std::string words(const std::vector<std::string>& words, bool inScript) {
    std::size_t i = 0;
    while (i < words.size() && !stopped) {
      const std::string& name = words[i];
      // Only the first word can fail here. A later word that names no command has already been
      // collected as an argument of the command before it.
      if (!isCommandWord(name)) {
        std::string text = "unbekannter Befehl: " + shown(name);
        if (name.starts_with("-")) text += " (Optionen stehen vor dem ersten Befehl)";
        return text;
      }
      Arguments arguments;
      // The arguments are views into `words`, which must stay alive until the command is parsed. A
      // command word ends them, even where it was meant as a value.
      for (++i; i < words.size() && !isCommandWord(words[i]); ++i) arguments.push_back(words[i]);

      const CommandEntry& entry = *findCommand(name);
      // This comes before the branch for run, so an entry marked commandLineOnly is refused before
      // any file is opened.
      if (inScript && entry.commandLineOnly) {
        return name + " ist in einer Befehlsdatei und einer Sitzung nicht erlaubt";
      }
      if (!entry.parse) {  // run
        if (arguments.size() != 1) {
          return "run braucht genau einen Dateinamen (- für die Standardeingabe)";
        }
        std::string error = script(std::string(arguments[0]));
        if (!error.empty()) return error;
        continue;
      }
      Command command;
      command.name = name;
      std::string error = entry.parse(arguments, command);
      if (!error.empty()) return error;
      if (!take_(std::move(command))) stopped = true;
    }
    return "";
  }

  bool stopped = false;

 private:
  std::string script(const std::string& path) {
    std::string error;
    std::unique_ptr<ScriptLines> lines = open_(path, error);
    if (!lines) return "run: " + error;
    const std::string name = path == "-" ? std::string("Standardeingabe") : shown(path);
    std::string line;
    // Blank and comment lines give no words and no error but still count, so the number in a
    // message is the line's place in the file.
    for (long number = 1; !stopped; ++number) {
      const ScriptLines::Next next = lines->next(line, error);
      if (next == ScriptLines::Next::kEnd) break;
      if (next == ScriptLines::Next::kFailed) return "run: " + error;
      std::string lineError;
      if (next == ScriptLines::Next::kTooLong) {
        lineError = "Die Zeile ist zu lang (höchstens " + std::to_string(kMaxScriptLine) +
                    " Bytes vor ihrem Zeilenwechsel)";
      } else {
        // The qualification is needed because the new variable hides the function of the same name
        // in its own initialiser.
        std::optional<std::vector<std::string>> lineWords = ppiterm::lineWords(line);
        lineError = lineWords ? words(*lineWords, true) : "Anführungszeichen nicht geschlossen";
      }
      if (!lineError.empty()) return name + ", Zeile " + std::to_string(number) + ": " + lineError;
    }
    return "";
  }

  ScriptOpener open_;
  std::function<bool(Command&&)> take_;
};

}  // namespace

std::string forEachCommand(const std::vector<std::string>& words, const ScriptOpener& open,
                           const std::function<bool(Command&&)>& take) {
  Parser parser(open, take);
  return parser.words(words, false);
}

std::optional<std::vector<std::string>> lineWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    // A comment starts only where a word could: "a#b" stays one word, and so does a quoted "#".
    if (line[i] == '#') break;
    std::string word;
    // Quoted parts join what touches them, so a"b c"d is the single word ab cd, and a pair of
    // quotes alone gives an empty word. There is no escape for a quote inside quotes.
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
  const ScriptOpener open = [&](const std::string& path,
                                std::string& error) -> std::unique_ptr<ScriptLines> {
    std::optional<std::string> text = read ? read(path, error) : std::nullopt;
    if (!text) return nullptr;
    return std::make_unique<TextLines>(std::move(*text));
  };
  list.error = forEachCommand(words, open, [&](Command&& command) {
    list.commands.push_back(std::move(command));
    return true;
  });
  // Commands parsed before the error are dropped, so a caller never gets part of a list.
  if (!list.error.empty()) list.commands.clear();
  return list;
}

CommandList parseCommandLine(std::string_view line) {
  CommandList list;
  std::optional<std::vector<std::string>> words = lineWords(line);
  if (!words) {
    list.error = "Anführungszeichen nicht geschlossen";
    return list;
  }
  // There is no opener here, and calling an empty std::function throws. An entry without a parse
  // function must therefore be commandLineOnly, so that words() refuses it first.
  Parser parser(nullptr, [&](Command&& command) {
    list.commands.push_back(std::move(command));
    return true;
  });
  list.error = parser.words(*words, true);
  if (!list.error.empty()) list.commands.clear();
  return list;
}

}  // namespace ppiterm
