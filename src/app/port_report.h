#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/board_state.h"

namespace ppiterm {

// One value of one port as a command reports it.
struct PortReport {
  std::string_view command;  // "read", "status", "write", "watch"
  int pn;
  std::uint8_t value;
  std::string_view time;  // watch: when the value was read; empty otherwise
};

// "4  IC02 Port A            165  A5 HEX   1 0 1 0  0 1 0 1": the port, its
// name, the value in decimal, hex and bits as the data-transfer screen shows
// them; a watch's time first.
std::string portReportText(const PortReport& report);
// {"command":"read","port":4,"name":"IC02 Port A","value":165}, with "time" after "command" for
// watch.
std::string portReportJson(const PortReport& report);

// "DW-IC01: 8A  DW-IC02: 9B"
std::string controlWordsText(const BoardState& board);
// {"command":"init","ic01":138,"ic02":155}
std::string controlWordsJson(const BoardState& board);

// A JSON string literal of UTF-8 text.
std::string jsonString(std::string_view text);

}  // namespace ppiterm
