/*
 * Checks and converts the words that follow a command word. takeCommandOptions separates a
 * command's options from its other words, and takePortValueAndMask turns those others, with the
 * mask word that maskOption kept, into fields of the Command. The small number parsers give an
 * empty optional for a word they refuse; the functions above them make the German message of it,
 * or return an empty text when all went well. After a refusal the Command may be half filled, for
 * the port is stored before the value is looked at.
 */
#include "commands/command.h"

#include <vector>

#include "process/messages.h"
#include "util/number_text.h"

namespace ppiterm {
namespace {

struct Form {
  char first;
  char letter;  // upper case; the lower case is taken too
  int base;
};

constexpr Form kPrefixedForms[] = {
    {'0', 'X', 16},
    {'&', 'H', 16},
    {'&', 'O', 8},
    {'0', 'B', 2},
};

}  // namespace

// A matching prefix settles the base, and the word is not tried as decimal afterwards: "0b101" is
// 5, read from "101" in base 2. A leading zero alone is no prefix, so "017" goes to the last line
// like any plain number.
std::optional<std::uint8_t> parseCommandValue(std::string_view word) {
  if (word.size() >= 2) {
    for (const Form& form : kPrefixedForms) {
      const char letter = word[1];
      if (word[0] == form.first && (letter == form.letter || letter == form.letter + ('a' - 'A'))) {
        return parseWholeNumber<std::uint8_t>(word.substr(2), form.base);
      }
    }
  }
  return parseWholeNumber<std::uint8_t>(word);
}

std::string shown(std::string_view word) {
  return word.empty() ? std::string("\"\"") : escapedText(word);
}

std::string parseNoArguments(const Arguments& arguments, Command& command) {
  return arguments.empty() ? "" : command.name + " erwartet keine Argumente";
}

// Both bounds must be zero or more, because they are compared as unsigned: a `low` of -1 would
// become the largest unsigned long and refuse nearly every number. A value that passes is at most
// `high`, so the cast back to long fits.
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

std::string takePort(std::string_view word, int last, Command& command) {
  std::optional<int> pn = parsePort(word, last);
  if (!pn) return command.name + ": Portnummer " + shown(word) + " ungültig " + portRangeText(last);
  command.ports.push_back(*pn);
  return "";
}

std::string portRangeText(int last) {
  return "(1 bis " + std::to_string(last) + ")";
}

std::string takeCommandOptions(std::string_view command, const Arguments& arguments,
                               std::span<const CommandOption> options, Arguments& rest) {
  const std::string prefix = std::string(command) + ": ";
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    if (word == "--") {
      // What follows a bare "--" goes to `rest` unchecked, even words that look like options.
      rest.insert(rest.end(), arguments.begin() + static_cast<long>(i) + 1, arguments.end());
      break;
    }
    if (!word.starts_with("--")) {
      // "-5" is a value that is refused as such; "-x" an option there is not.
      if (word.size() >= 2 && word[0] == '-' && (word[1] < '0' || word[1] > '9')) {
        return prefix + "unbekannte Option " + std::string(word.substr(0, 2));
      }
      rest.push_back(word);
      continue;
    }
    const std::size_t equals = word.find('=');
    // In "--ma=0x0F" the "=" is at index 4, so the name is the 2 characters from index 2, "ma".
    // Without "=" it is all that follows the dashes.
    const std::string_view name = word.substr(2, equals == word.npos ? word.npos : equals - 2);
    std::vector<const CommandOption*> matches;
    for (const CommandOption& option : options) {
      if (option.name == name) {
        // An exact name replaces the longer names collected so far; otherwise an option whose name
        // begins another's could only be ambiguous.
        matches = {&option};
        break;
      }
      // An empty name, as in "--=5", would be a prefix of every option, so it is kept from
      // matching.
      if (!name.empty() && option.name.starts_with(name)) matches.push_back(&option);
    }
    if (matches.empty()) return prefix + "unbekannte Option " + shown(word.substr(0, equals));
    if (matches.size() > 1) {
      std::string text =
          prefix + "mehrdeutige Option " + std::string(word.substr(0, equals)) + " (";
      for (std::size_t m = 0; m < matches.size(); ++m) {
        text += (m ? ", --" : "--") + std::string(matches[m]->name);
      }
      return text + ")";
    }
    const CommandOption& option = *matches.front();
    std::optional<std::string_view> value;
    if (!option.takesValue) {
      // `apply` runs for a flag only when no "=" was given, with an empty text as its value.
      if (equals != word.npos || !option.apply("")) {
        return prefix + "--" + std::string(option.name) + " " + option.need;
      }
      continue;
    }
    if (equals != word.npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next word is the value whatever it looks like, even if it begins with "--". Advancing
      // `i` keeps the loop from reading it again as a word of its own.
      value = arguments[++i];
    }
    if (!value || !option.apply(*value)) {
      return prefix + "--" + std::string(option.name) + " " + std::string(option.need);
    }
  }
  return "";
}

// The lambda holds a reference to `mask`, which must outlive the option. It accepts any word, so
// `need` is shown only when no value follows at all.
CommandOption maskOption(std::optional<std::string_view>& mask) {
  return {"mask", "braucht einen Wert (" + std::string(kCommandValueForms) + ")",
          [&mask](std::string_view value) {
            mask = value;
            return true;
          }};
}

std::string takePortValueAndMask(const Arguments& rest, int last,
                                 std::optional<std::string_view> mask, std::string_view outsideMask,
                                 Command& command) {
  const std::string& prefix = command.name;
  if (rest.size() < 2) {
    return prefix + " braucht eine Portnummer " + portRangeText(last) + " und einen Wert";
  }
  if (rest.size() > 2) {
    return prefix + ": überzähliges Argument " + shown(rest[2]) + " (nur Portnummer und Wert)";
  }
  if (std::string error = takePort(rest[0], last, command); !error.empty()) return error;
  auto refused = [&](std::string_view what, std::string_view word) {
    return prefix + ": " + std::string(what) + " " + shown(word) + " ungültig (" +
           std::string(kCommandValueForms) + ")";
  };
  std::optional<std::uint8_t> value = parseCommandValue(rest[1]);
  if (!value) return refused("Wert", rest[1]);
  command.value = *value;
  if (mask) {
    std::optional<std::uint8_t> bits = parseCommandValue(*mask);
    if (!bits) return refused("Maske", *mask);
    command.mask = *bits;
    // Value 0x1F with mask 0x0F leaves 0x10 here and is refused; 0x05 leaves 0 and passes.
    if (command.value & ~command.mask) {
      return prefix + ": Wert " + shown(rest[1]) + " hat Bits außerhalb der Maske " + shown(*mask) +
             std::string(outsideMask);
    }
  }
  return "";
}

}  // namespace ppiterm
