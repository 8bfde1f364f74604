#pragma once

#include <cstdint>
#include <string>

#include "bus/port_io.h"

namespace ppiterm {

// Passes every access on to another back end and appends one line per access
// to a file as it happens: "W 37B EB" for a write, "R 37C 5A" for a read (the
// I/O address as three upper-case hex digits, the byte as two). Each line is
// one write(2), so nothing is held back when the program ends abruptly.
//
// The file is opened for appending and created with mode 0644 if needed.
// With direct port I/O it is opened after root was given up, so it belongs to
// the operator. A line that cannot be written is dropped: the bus reports
// nothing, and the access itself has happened.
class TracePort : public PortIo {
 public:
  // Throws BusOpenError when the file cannot be opened.
  TracePort(PortIo& inner, const std::string& path);
  ~TracePort() override;
  TracePort(const TracePort&) = delete;
  TracePort& operator=(const TracePort&) = delete;

  std::uint8_t inByte(std::uint16_t address) override;
  void outByte(std::uint16_t address, std::uint8_t value) override;

  // "W 37B EB"
  static std::string traceLine(char kind, std::uint16_t address, std::uint8_t value);

 private:
  void append(char kind, std::uint16_t address, std::uint8_t value);

  PortIo& inner_;
  int fd_;
};

}  // namespace ppiterm
