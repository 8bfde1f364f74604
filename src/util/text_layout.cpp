#include "util/text_layout.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "util/utf8.h"

namespace ppiterm::text_layout {
namespace {

constexpr std::size_t kUnknownWidth = 80;
constexpr std::string_view kHint = "Tipp: ";

std::size_t leadOf(std::string_view line) {
  std::size_t lead = 0;
  while (lead < line.size() && line[lead] == ' ') ++lead;
  return lead;
}

void trimEnd(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// One line (no line break in it) broken at blanks into lines of at most
// `width` columns, the further ones after `indent` blanks.
void appendBroken(std::string& out, std::string_view line, std::size_t width, std::size_t indent) {
  if (indent + 10 > width) indent = 0;  // too narrow to indent
  const std::size_t lead = leadOf(line);
  std::string current(line.substr(0, lead));
  std::size_t columns = lead;
  bool wordOnLine = false;
  std::size_t at = lead;
  while (at < line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    const std::string_view word = line.substr(at, end - at);
    // The blanks before the next word, kept as they are inside a line.
    std::size_t next = end;
    while (next < line.size() && line[next] == ' ') ++next;
    const std::string_view gap = line.substr(end, next - end);
    const std::size_t wordColumns = utf8::characterCount(word);
    if (wordOnLine && columns + wordColumns > width) {
      trimEnd(current);
      out += current;
      out += '\n';
      current.assign(indent, ' ');
      columns = indent;
      wordOnLine = false;
    }
    current += word;
    columns += wordColumns;
    wordOnLine = true;
    if (next < line.size()) {
      current += gap;
      columns += gap.size();
    }
    at = next;
  }
  trimEnd(current);
  out += current;
}

std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::size_t terminalWidth(int fd) noexcept {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col != 0 ? size.ws_col : kUnknownWidth;
}

std::size_t laidOutInto(std::string_view text, std::size_t width, std::size_t indent, char* out,
                        std::size_t capacity) noexcept {
  if (indent + 10 > width) indent = 0;
  std::size_t length = 0;
  auto put = [&](char c) noexcept {
    if (length < capacity) out[length++] = c;
  };
  std::size_t column = 0;
  bool wordOnLine = false;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == '\n') {
      put('\n');
      column = 0;
      wordOnLine = false;
      ++at;
      continue;
    }
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
    const std::string_view word = text.substr(at, end - at);
    const std::size_t wordColumns = utf8::characterCount(word);
    if (wordOnLine && column + 1 + wordColumns > width) {
      put('\n');
      for (std::size_t i = 0; i < indent; ++i) put(' ');
      column = indent;
    } else if (wordOnLine) {
      put(' ');
      ++column;
    }
    for (const char c : word) put(c);
    column += wordColumns;
    wordOnLine = true;
    at = end;
  }
  return length;
}

std::string laidOutMessage(std::string_view text, std::size_t width, std::string_view prefix) {
  std::string out;
  for (const std::string_view line : linesOf(text)) {
    const std::size_t indent = line.starts_with(prefix) ? utf8::characterCount(prefix) : 0;
    // The message, then each hint on a line of its own, as far in as the
    // message's text.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t hint = line.find(kHint, 1); hint != std::string_view::npos;
         hint = line.find(kHint, hint + 1)) {
      std::string_view before = line.substr(start, hint - start);
      while (!before.empty() && before.back() == ' ') before.remove_suffix(1);
      pieces.emplace_back(before);
      start = hint;
    }
    pieces.emplace_back(line.substr(start));
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      appendBroken(out, i == 0 ? pieces[i] : std::string(indent, ' ') + pieces[i], width, indent);
      out += '\n';
    }
  }
  return out;
}

std::string laidOutColumns(std::string_view text, std::size_t width) {
  const std::vector<std::string_view> lines = linesOf(text);
  std::size_t widest = 0;
  for (const std::string_view line : lines) widest = std::max(widest, utf8::characterCount(line));
  if (widest <= width) return std::string(text);

  // An entry ("  --json   description", its description going on in lines
  // indented as far) or a paragraph (lines of the same indent).
  struct Block {
    std::size_t lead = 0;
    std::string term;  // empty for a paragraph
    std::size_t column = 0;
    std::string text;
  };
  std::string out;
  std::optional<Block> block;
  auto flush = [&] {
    if (!block) return;
    const std::size_t lead =
        block->lead + 10 > width ? std::min<std::size_t>(block->lead, 4) : block->lead;
    if (block->term.empty()) {
      appendBroken(out, std::string(lead, ' ') + block->text, width, lead);
    } else {
      appendBroken(out, std::string(lead, ' ') + block->term, width, lead + 2);
      out += '\n';
      appendBroken(out, std::string(lead + 4, ' ') + block->text, width, lead + 4);
    }
    out += '\n';
    block.reset();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t lead = leadOf(line);
    if (lead == line.size()) {
      flush();
      out += '\n';
      continue;
    }
    const std::string_view rest = line.substr(lead);
    const std::size_t gap = line.find("  ", lead);
    std::size_t description = gap;
    const bool continues =
        block && (block->term.empty() ? lead == block->lead : lead >= block->column);
    if (gap == std::string_view::npos && !continues && i + 1 < lines.size()) {
      // A term alone on its line, its description below it, indented further.
      const std::string_view next = lines[i + 1];
      const std::size_t nextLead = leadOf(next);
      if (nextLead > lead && nextLead < next.size() &&
          next.find("  ", nextLead) == std::string_view::npos) {
        flush();
        block = Block{lead, std::string(rest), nextLead, ""};
        continue;
      }
    }
    if (gap != std::string_view::npos) {
      while (description < line.size() && line[description] == ' ') ++description;
      flush();
      block = Block{lead, std::string(line.substr(lead, gap - lead)),
                    utf8::characterCount(line.substr(0, description)),
                    std::string(line.substr(description))};
      continue;
    }
    if (continues) {
      if (!block->text.empty()) block->text += ' ';
      block->text += rest;
      continue;
    }
    flush();
    block = Block{lead, "", 0, std::string(rest)};
  }
  flush();
  return out;
}

}  // namespace ppiterm::text_layout
