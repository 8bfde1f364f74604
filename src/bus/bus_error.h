#pragma once

#include <stdexcept>
#include <string>

namespace ppiterm {

// A bus back end could not be opened. what() is one German UTF-8 line for the
// operator: the device, the reason and a hint what to try instead.
class BusOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The port could not be had for an operation: another program held it
// longer than the claim waits, or the port cannot make the operation's
// accesses (no EPP). what() is the operator's German message.
class PortBusyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A stop signal came while the claim waited for the port.
class PortClaimInterrupted : public std::runtime_error {
 public:
  PortClaimInterrupted() : std::runtime_error("claim of the port interrupted by a stop signal") {}
};

}  // namespace ppiterm
