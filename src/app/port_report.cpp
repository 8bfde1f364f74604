#include "app/port_report.h"

#include "app/port_operations.h"
#include "app/value_rendering.h"
#include "console/text.h"

namespace ppiterm {
namespace {

std::string padRight(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::string padLeft(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.insert(0, width - padded.size(), ' ');
  return padded;
}

std::string hexByte(unsigned value) {
  return cp437ToUtf8(hexText(static_cast<std::int32_t>(value), 2));
}

}  // namespace

std::string portReportText(const PortReport& report) {
  std::string line;
  if (!report.time.empty()) line = std::string(report.time) + "  ";
  line += std::to_string(report.pn) + "  " + padRight(portName(report.pn), 20) + "  " +
          padLeft(std::to_string(report.value), 3) + "  " +
          cp437ToUtf8(hexFieldText(report.value)) + "  " +
          cp437ToUtf8(bitPatternText(report.value));
  return line;
}

std::string portReportJson(const PortReport& report) {
  std::string object = "{\"command\":" + jsonString(report.command);
  if (!report.time.empty()) object += ",\"time\":" + jsonString(report.time);
  return object + ",\"port\":" + std::to_string(report.pn) +
         ",\"name\":" + jsonString(portName(report.pn)) +
         ",\"value\":" + std::to_string(report.value) + "}";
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
  static constexpr char kHex[] = "0123456789abcdef";
  std::string literal = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (byte < 0x20) {
      literal += "\\u00";
      literal += kHex[byte >> 4];
      literal += kHex[byte & 0xF];
    } else {
      literal += c;
    }
  }
  return literal + "\"";
}

}  // namespace ppiterm
