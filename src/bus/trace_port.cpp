#include "bus/trace_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "bus/bus_error.h"
#include "bus/port_registers.h"
#include "bus/system_error_text.h"

namespace ppiterm {

TracePort::TracePort(PortIo& inner, const std::string& path)
    : inner_(inner), fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {
  if (fd_ < 0) {
    throw BusOpenError("Die Protokolldatei " + path + " lässt sich nicht öffnen: " +
                       systemErrorText(errno) + ". Tipp: mit --trace eine andere Datei wählen.");
  }
}

TracePort::~TracePort() {
  ::close(fd_);
}

std::uint8_t TracePort::inByte(std::uint16_t address) {
  std::uint8_t value = inner_.inByte(address);
  append('R', address, value);
  return value;
}

void TracePort::outByte(std::uint16_t address, std::uint8_t value) {
  inner_.outByte(address, value);
  append('W', address, value);
}

std::string TracePort::traceLine(char kind, std::uint16_t address, std::uint8_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string{kind, ' '} + ioAddressText(address) + ' ' + kHex[value >> 4] +
         kHex[value & 0xF];
}

void TracePort::append(char kind, std::uint16_t address, std::uint8_t value) {
  std::string line = traceLine(kind, address, value) + '\n';
  const char* next = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(fd_, next, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace ppiterm
