#include "process/back_end.h"

#include "bus/direct_port.h"
#include "bus/ppdev_port.h"
#include "bus/simulated_board.h"
#include "bus/trace_port.h"
#include "process/privilege_drop.h"

namespace ppiterm {
namespace {

// A back end with the trace around it; both live as long as the program.
class TracedPort : public PortIo {
 public:
  TracedPort(std::unique_ptr<PortIo> port, const std::string& path)
      : port_(std::move(port)), trace_(*port_, path) {}
  std::uint8_t inByte(std::uint16_t address) override { return trace_.inByte(address); }
  void outByte(std::uint16_t address, std::uint8_t value) override {
    trace_.outByte(address, value);
  }

 private:
  std::unique_ptr<PortIo> port_;
  TracePort trace_;
};

std::unique_ptr<PortIo> openPort(const Options& options) {
  switch (options.backEnd) {
    case BackEnd::kSimulated:
      return std::make_unique<SimulatedBoard>(
          options.simulatedStatus.value_or(SimulatedBoard::kDefaultStatus));
    case BackEnd::kDirect:
      return std::make_unique<DirectPort>(DirectPort::open());
    case BackEnd::kPpdev:
      break;
  }
  return std::make_unique<PpdevPort>(options.device);
}

}  // namespace

std::unique_ptr<PortIo> openBackEnd(const Options& options, PrivilegeSystem& system) {
  std::unique_ptr<PortIo> port = openPort(options);
  // Opening the port is all that may need root; the trace file is opened
  // with the operator's own rights.
  dropPrivileges(system);
  if (!options.traceFile) return port;
  return std::make_unique<TracedPort>(std::move(port), *options.traceFile);
}

}  // namespace ppiterm
