#include "process/options.h"

#include <charconv>

namespace ppiterm {
namespace {

// A byte in decimal or 0x-hex.
std::optional<std::uint8_t> parseByte(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 255) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

}  // namespace

OptionsResult parseOptions(const std::vector<std::string_view>& arguments) {
  OptionsResult result;
  Options& options = result.options;
  int backEnds = 0;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    std::string_view name = argument;
    std::optional<std::string_view> inlineValue;
    if (auto equals = argument.find('='); argument.starts_with("--") && equals != argument.npos) {
      name = argument.substr(0, equals);
      inlineValue = argument.substr(equals + 1);
    }
    auto value = [&]() -> std::optional<std::string_view> {
      if (inlineValue) return inlineValue;
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    auto fail = [&](std::string message) {
      result.error = std::move(message);
      return result;
    };
    bool takesValue = name == "--device" || name == "--trace" || name == "--sim-status";
    if (inlineValue && !takesValue) return fail("option " + std::string(name) + " takes no value");

    if (name == "--simulate") {
      options.backEnd = BackEnd::kSimulated;
      ++backEnds;
    } else if (name == "--direct") {
      options.backEnd = BackEnd::kDirect;
      ++backEnds;
    } else if (name == "--device") {
      auto path = value();
      if (!path || path->empty()) return fail("--device needs a path");
      options.device = std::string(*path);
      options.backEnd = BackEnd::kPpdev;
      ++backEnds;
    } else if (name == "--trace") {
      auto path = value();
      if (!path || path->empty()) return fail("--trace needs a file name");
      options.traceFile = std::string(*path);
    } else if (name == "--sim-status") {
      auto text = value();
      auto byte = text ? parseByte(*text) : std::nullopt;
      if (!byte) return fail("--sim-status needs a byte (0 to 255, or 0x00 to 0xFF)");
      options.simulatedStatus = byte;
    } else if (name == "--help" || name == "-h") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else {
      return fail("unknown option " + std::string(argument));
    }
  }
  if (backEnds > 1) result.error = "choose one of --simulate, --device and --direct";
  if (result.error.empty() && options.simulatedStatus && options.backEnd != BackEnd::kSimulated) {
    result.error = "--sim-status goes with --simulate";
  }
  return result;
}

std::string usageText() {
  return "Usage: ppiterm [--simulate [--sim-status BYTE] | --device PATH | --direct] [--trace "
         "FILE]\n"
         "\n"
         "Drives an I/O board with two 8255 chips on the printer port at 0x378 (EPP).\n"
         "\n"
         "  --device PATH      use the ppdev device PATH (default: /dev/parport0)\n"
         "  --direct           use direct port I/O (x86, needs root; drops it at once)\n"
         "  --simulate         use a simulated board with a loopback cable, no hardware\n"
         "  --sim-status BYTE  status register of the simulated port (default 0x78)\n"
         "  --trace FILE       append every port access to FILE (e.g. \"W 37B EB\")\n"
         "  --help             show this text\n"
         "  --version          show the version\n";
}

}  // namespace ppiterm
