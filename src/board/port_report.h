#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "board/board_state.h"

namespace ppiterm {

// One value of one port as a command reports it.
struct PortReport {
  std::string_view command;  // "read", "status", "write", "set", "watch", "wait", ...
  int pn;
  std::uint8_t value;
  // watch and wait: when the value was read, as ISO 8601 local time with its
  // offset and as seconds since the epoch; empty otherwise.
  std::string_view time = {};
  std::string_view seconds = {};
  // watch: the value before this one; none on a port's first line.
  std::optional<std::uint8_t> previous = std::nullopt;
};

// "4  165  A5 HEX  1 0 1 0  0 1 0 1  IC02 Port A": the port, the value in
// decimal, hex and bits as the data-transfer screen shows them, and the
// port's name last, so that every field before it keeps its place whatever
// the name. A watch line has its time first and, before the name, the
// previous value and the changed bits ("vorher 164  geändert 00000001";
// "vorher -  geändert -" on a port's first line).
std::string portReportText(const PortReport& report);

// {"command":"read","port":4,"name":"IC02 Port A","value":165}; with a time
// also "time" (ISO 8601) and "seconds" (since the epoch) after "command";
// a watch line also "previous" and "changed" (null on a port's first line).
std::string portReportJson(const PortReport& report);

// The report in the operator's own format: %p the port number, %n its
// name, %d the value in decimal, %x in hex (two digits), %b as eight bits,
// %P the previous value in decimal, %c the changed bits as eight bits (both
// "-" where there is none), %t the time (ISO 8601), %s seconds since the
// epoch ("-" without a time), %% a percent sign; \n a line break, \t a
// tab, \\ a backslash.
std::string portReportFormatted(std::string_view format, const PortReport& report);
// The message for a format with a field or an escape there is not, or an
// empty text.
std::string reportFormatError(std::string_view format);

// "DW-IC01: 8A  DW-IC02: 9B"
std::string controlWordsText(const BoardState& board);
// {"command":"init","ic01":138,"ic02":155}
std::string controlWordsJson(const BoardState& board);

// A JSON string literal of UTF-8 text.
std::string jsonString(std::string_view text);

}  // namespace ppiterm
