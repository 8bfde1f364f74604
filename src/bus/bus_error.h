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

}  // namespace ppiterm
