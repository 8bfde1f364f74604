#include "bus/epp_bus.h"

#include <stdexcept>

namespace ppiterm {

void EppBus::claim() {
  if (depth_ == 0) port_.claim();
  ++depth_;
}

void EppBus::release() noexcept {
  if (--depth_ == 0) port_.release();
}

PortIo& EppBus::claimedPort() {
  if (depth_ == 0) throw std::logic_error("access to the port outside an operation");
  return port_;
}

}  // namespace ppiterm
