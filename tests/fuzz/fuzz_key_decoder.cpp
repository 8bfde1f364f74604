// Random streams of ncurses events through the key decoder: it never crashes,
// takes at least one and at most all waiting events per key, and every key
// text is "", one byte other than 0, or 0 and the scan code of a listed key.
#include <curses.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/key_decoder.h"
#include "console/keys.h"

namespace {

using namespace ppiterm;

std::bitset<256> listedScanCodes() {
  std::bitset<256> listed;
  auto range = [&](int first, int last) {
    for (int scan = first; scan <= last; ++scan) listed.set(static_cast<std::size_t>(scan));
  };
  range(3, 3);      // Ctrl+2
  range(15, 15);    // Shift+Tab
  range(59, 68);    // F1-F10
  range(71, 73);    // Home, Up, PgUp
  range(75, 75);    // Left
  range(77, 77);    // Right
  range(79, 83);    // End, Down, PgDn, Ins, Del
  range(84, 113);   // Shift, Ctrl, Alt + F1-F10
  range(114, 119);  // Ctrl+PrtSc, Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+PgDn, Ctrl+Home
  range(120, 131);  // Alt+1..Alt+0, Alt+minus, Alt+equals
  range(132, 140);  // Ctrl+PgUp, F11, F12 and their Shift, Ctrl, Alt forms
  for (char letter = 'A'; letter <= 'Z'; ++letter) listed.set(keys::altScan(letter));
  return listed;
}

// Characters that make escape sequences likely, besides arbitrary ones.
constexpr char32_t kInteresting[] = {27, '[', 'O', ';', '~', '1', '5', 'A', 'P', 'a', 127, 0, 0xE4};

KeyEvent nextEvent(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return KeyEvent::character(data.PickValueInArray(kInteresting));
    case 1:
      return KeyEvent::character(data.ConsumeIntegralInRange<char32_t>(0, 0x7F));
    case 2:
      return KeyEvent::character(data.ConsumeIntegral<std::uint32_t>());
    case 3:
      return KeyEvent::code(data.ConsumeIntegralInRange(KEY_MIN, KEY_MAX + 200));
    default:
      return KeyEvent::code(data.ConsumeIntegral<int>());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const std::bitset<256> listed = listedScanCodes();
  static const KeyDecoder decoder = [] {
    KeyDecoder d;
    d.bind(550, keys::extended(keys::kCtrlLeft));  // run-time codes as ncurses assigns them
    d.bind(0x7000, keys::extended(keys::kCtrlPgUp));
    return d;
  }();

  FuzzedDataProvider data(bytes, size);
  std::vector<KeyEvent> events;
  while (data.remaining_bytes() > 0 && events.size() < 64) events.push_back(nextEvent(data));

  std::span<const KeyEvent> rest(events);
  while (!rest.empty()) {
    KeyDecoder::Decoded decoded = decoder.decode(rest);
    if (decoded.used < 1 || decoded.used > rest.size()) std::abort();
    const std::string& key = decoded.key;
    bool valid = key.empty() || (key.size() == 1 && key[0] != '\0') ||
                 (keys::isExtended(key) && listed.test(keys::scanOf(key)));
    if (!valid) std::abort();
    rest = rest.subspan(decoded.used);
  }
  return 0;
}
