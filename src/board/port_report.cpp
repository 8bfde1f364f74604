#include "board/port_report.h"

#include <optional>

#include "board/board_sequences.h"
#include "board/value_rendering.h"
#include "console/cp437_text.h"
#include "util/number_text.h"
#include "util/utf8.h"

namespace ppiterm {
namespace {

std::string padLeft(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.insert(0, width - padded.size(), ' ');
  return padded;
}

std::string hexByte(unsigned value) {
  return cp437ToUtf8(hexText(static_cast<std::int32_t>(value), 2));
}

std::string decimal(std::uint8_t value) {
  return std::to_string(value);
}

// "10100101"
std::string bits(std::uint8_t value) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) text += (value >> bit) & 1 ? '1' : '0';
  return text;
}

std::string orDash(std::optional<std::uint8_t> value, std::string (*render)(std::uint8_t)) {
  return value ? render(*value) : std::string("-");
}

std::optional<std::uint8_t> changedBits(const PortReport& report) {
  if (!report.previous) return std::nullopt;
  return static_cast<std::uint8_t>(*report.previous ^ report.value);
}

// The text of `%field`; the field itself for '%' and for what reportFormatError refuses.
std::string fieldText(char field, const PortReport& report) {
  switch (field) {
    case 'p':
      return std::to_string(report.pn);
    case 'n':
      return std::string(portName(report.pn));
    case 'd':
      return decimal(report.value);
    case 'x':
      return hexByte(report.value);
    case 'b':
      return bits(report.value);
    case 'P':
      return orDash(report.previous, decimal);
    case 'c':
      return orDash(changedBits(report), bits);
    case 't':
      return report.time.empty() ? "-" : std::string(report.time);
    case 's':
      return report.seconds.empty() ? "-" : std::string(report.seconds);
    default:
      return std::string(1, field);
  }
}

}  // namespace

std::string portReportText(const PortReport& report) {
  std::string line;
  if (!report.time.empty()) line = std::string(report.time) + "  ";
  line += std::to_string(report.pn) + "  " + padLeft(std::to_string(report.value), 3) + "  " +
          cp437ToUtf8(hexFieldText(report.value)) + " " +
          cp437ToUtf8(bitPatternText(report.value)) + "  ";
  if (report.command == "watch") {
    line += "vorher " + orDash(report.previous, decimal) + "  geändert " +
            orDash(changedBits(report), bits) + "  ";
  }
  return line + std::string(portName(report.pn));
}

std::string portReportJson(const PortReport& report) {
  std::string object = "{\"command\":" + jsonString(report.command);
  if (!report.time.empty()) object += ",\"time\":" + jsonString(report.time);
  if (!report.seconds.empty()) object += ",\"seconds\":" + std::string(report.seconds);
  object += ",\"port\":" + std::to_string(report.pn) +
            ",\"name\":" + jsonString(portName(report.pn)) +
            ",\"value\":" + std::to_string(report.value);
  if (report.command == "watch") {
    auto number = [](std::optional<std::uint8_t> value) {
      return value ? std::to_string(*value) : std::string("null");
    };
    object +=
        ",\"previous\":" + number(report.previous) + ",\"changed\":" + number(changedBits(report));
  }
  return object + "}";
}

std::string portReportFormatted(std::string_view format, const PortReport& report) {
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '\\' && i + 1 < format.size()) {
      const char escaped = format[++i];
      text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
      continue;
    }
    if (format[i] != '%' || i + 1 == format.size()) {
      text += format[i];
    } else {
      text += fieldText(format[++i], report);
    }
  }
  return text;
}

std::string reportFormatError(std::string_view format) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '\\') {
      if (i + 1 == format.size()) {
        return "--format: Der letzte \\ steht allein (\\\\ für einen Rückstrich)";
      }
      if (std::string_view("nt\\").find(format[++i]) == std::string_view::npos) {
        return "--format: Unbekannte Folge \\" +
               std::string(format.substr(i, utf8::characterEnd(format, i) - i)) +
               " (bekannt sind \\n für einen Zeilenwechsel, \\t für einen Tabulator und \\\\ "
               "für einen Rückstrich)";
      }
      continue;
    }
    if (format[i] != '%') continue;
    if (i + 1 == format.size()) {
      return "--format: Das letzte % steht allein (%% für ein Prozentzeichen)";
    }
    const char field = format[++i];
    if (std::string_view("pndxbPcts%").find(field) == std::string_view::npos) {
      // A field letter may be the first byte of a UTF-8 character: show it whole.
      return "--format: Unbekanntes Feld %" +
             std::string(format.substr(i, utf8::characterEnd(format, i) - i)) +
             " (bekannt sind %p %n %d %x %b %P %c %t %s und %%)";
    }
  }
  return "";
}

std::string controlWordsText(const BoardState& board) {
  return "DW-IC01: " + hexByte(board.ic01ControlWord) +
         "  DW-IC02: " + hexByte(board.ic02ControlWord);
}

std::string controlWordsJson(const BoardState& board) {
  return "{\"command\":\"init\",\"ic01\":" + std::to_string(board.ic01ControlWord) +
         ",\"ic02\":" + std::to_string(board.ic02ControlWord) + "}";
}

std::string jsonString(std::string_view text) {
  std::string literal = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (byte < 0x20) {
      literal += "\\u00" + hexDigits(byte, 2, HexCase::kLower);
    } else {
      literal += c;
    }
  }
  return literal + "\"";
}

}  // namespace ppiterm
