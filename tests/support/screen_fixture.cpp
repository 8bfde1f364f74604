#include "support/screen_fixture.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "console/cp437_text.h"
#include "support/hex_byte.h"
#include "util/utf8.h"

#ifndef PPITERM_FIXTURES
#error "PPITERM_FIXTURES must name the fixture directory"
#endif

namespace ppiterm {
namespace {

[[noreturn]] void malformed(std::string_view name, int line, const std::string& what) {
  throw std::runtime_error("screen fixture " + std::string(name) + ", line " +
                           std::to_string(line) + ": " + what);
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Decodes UTF-8 into CP437 bytes; every character must exist in the code page.
std::string cp437OfLine(const std::string& line, std::string_view name, int lineNumber) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    const utf8::Decoded decoded = utf8::decode(line, i);
    if (!decoded.valid) malformed(name, lineNumber, "invalid UTF-8");
    const auto code = unicodeToCp437(decoded.character);
    if (!code) malformed(name, lineNumber, "character without a CP437 code");
    out.push_back(static_cast<char>(*code));
    i += decoded.length;
  }
  return out;
}

std::string shown(std::uint8_t character) {
  std::string out = "'";
  utf8::append(out, cp437ToUnicode(character));
  return out + "'";
}

}  // namespace

ExpectedScreen parseScreenFixture(std::string_view text, std::string_view name) {
  const std::vector<std::string> lines = splitLines(text);
  if (lines.empty() || lines[0].rfind("legend", 0) != 0) {
    malformed(name, 1, "expected a first line \"legend X=HH ... default=X\"");
  }

  std::map<char, TextAttribute> legend;
  char defaultLetter = 0;
  std::istringstream entries(lines[0].substr(6));
  std::string entry;
  while (entries >> entry) {
    const auto equals = entry.find('=');
    if (equals == std::string::npos) malformed(name, 1, "legend entry without '=': " + entry);
    const std::string key = entry.substr(0, equals);
    const std::string value = entry.substr(equals + 1);
    if (key == "default") {
      if (value.size() != 1) malformed(name, 1, "default must be one letter");
      defaultLetter = value[0];
    } else {
      if (key.size() != 1 || key[0] == ' ') malformed(name, 1, "legend key must be one letter");
      std::size_t used = 0;
      unsigned long attribute = 0;
      try {
        attribute = std::stoul(value, &used, 16);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != value.size() || value.empty() || attribute > 0xFF) {
        malformed(name, 1, "attribute must be a hexadecimal byte: " + entry);
      }
      legend[key[0]] = static_cast<TextAttribute>(attribute);
    }
  }
  if (defaultLetter == 0 || legend.count(defaultLetter) == 0) {
    malformed(name, 1, "default must name a letter of the legend");
  }

  std::size_t separator = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == "--") {
      separator = i;
      break;
    }
  }
  if (separator == 0) malformed(name, static_cast<int>(lines.size()), "no \"--\" line");
  if (separator - 1 != static_cast<std::size_t>(kScreenRows)) {
    malformed(name, static_cast<int>(separator) + 1,
              "expected 25 character lines before \"--\", found " + std::to_string(separator - 1));
  }
  if (lines.size() - separator - 1 > static_cast<std::size_t>(kScreenRows)) {
    malformed(name, static_cast<int>(separator) + kScreenRows + 2, "more than 25 colour lines");
  }

  ExpectedScreen screen;
  screen.name = std::string(name);
  const TextAttribute fallback = legend[defaultLetter];
  for (int row = 1; row <= kScreenRows; ++row) {
    const int lineNumber = row + 1;
    const std::string characters =
        cp437OfLine(lines[static_cast<std::size_t>(row)], name, lineNumber);
    if (characters.size() > static_cast<std::size_t>(kScreenColumns)) {
      malformed(name, lineNumber, "more than 80 characters");
    }
    const std::size_t colourIndex = separator + static_cast<std::size_t>(row);
    const std::string colours = colourIndex < lines.size() ? lines[colourIndex] : std::string();
    if (colours.size() > static_cast<std::size_t>(kScreenColumns)) {
      malformed(name, static_cast<int>(colourIndex) + 1, "more than 80 colour letters");
    }
    for (int column = 1; column <= kScreenColumns; ++column) {
      const auto at = static_cast<std::size_t>(column - 1);
      ScreenCell& cell = screen.cells[Screen::index(row, column)];
      cell.character = at < characters.size() ? static_cast<std::uint8_t>(characters[at]) : ' ';
      cell.attribute = fallback;
      if (at < colours.size() && colours[at] != ' ') {
        const auto found = legend.find(colours[at]);
        if (found == legend.end()) {
          malformed(name, static_cast<int>(colourIndex) + 1,
                    std::string("colour letter not in the legend: ") + colours[at]);
        }
        cell.attribute = found->second;
      }
    }
  }
  return screen;
}

ExpectedScreen loadScreenFixture(std::string_view name) {
  const std::string path = std::string(PPITERM_FIXTURES) + "/" + std::string(name) + ".screen";
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open screen fixture " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return parseScreenFixture(text.str(), name);
}

std::string screenDifference(const ExpectedScreen& expected,
                             const std::function<ScreenCell(int row, int column)>& actual,
                             ScreenComparison comparison) {
  std::ostringstream out;
  int differing = 0;
  std::vector<bool> rowDiffers(kScreenRows + 1, false);
  for (int row = comparison.firstRow; row <= comparison.lastRow; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell want = expected.at(row, column);
      const ScreenCell got = actual(row, column);
      bool same = want.character == got.character;
      if (same) {
        if (!comparison.blankForegrounds && want.character == ' ') {
          same = backgroundOf(want.attribute) == backgroundOf(got.attribute) &&
                 (want.attribute & 0x80) == (got.attribute & 0x80);  // the blink bit
        } else {
          same = want.attribute == got.attribute;
        }
      }
      if (same) continue;
      rowDiffers[static_cast<std::size_t>(row)] = true;
      if (++differing <= comparison.maxListed) {
        out << "  row " << row << ", column " << column << ": expected " << shown(want.character)
            << " " << hexByte(want.attribute) << ", actual " << shown(got.character) << " "
            << hexByte(got.attribute) << "\n";
      }
    }
  }
  if (differing == 0) return "";

  std::ostringstream report;
  report << "screen differs from fixture " << expected.name << " in " << differing << " cell(s):\n"
         << out.str();
  if (differing > comparison.maxListed) {
    report << "  ... and " << differing - comparison.maxListed << " more\n";
  }
  report << "actual rows that differ:\n";
  for (int row = comparison.firstRow; row <= comparison.lastRow; ++row) {
    if (!rowDiffers[static_cast<std::size_t>(row)]) continue;
    std::string text;
    for (int column = 1; column <= kScreenColumns; ++column) {
      utf8::append(text, cp437ToUnicode(actual(row, column).character));
    }
    report << (row < 10 ? " " : "") << row << "|" << text << "|\n";
  }
  return report.str();
}

std::string screenText(const std::function<ScreenCell(int row, int column)>& cellAt) {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    int used = 0;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (cellAt(row, column).character != ' ') used = column;
    }
    for (int column = 1; column <= used; ++column) {
      utf8::append(line, cp437ToUnicode(cellAt(row, column).character));
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace ppiterm
