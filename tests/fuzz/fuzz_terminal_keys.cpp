// The keys through the real byte path: the bytes written into a pipe in two
// parts, the first read before the second is written, so that a key may be
// cut anywhere; TerminalKeys reads them with poll() and read() and decodes
// them. Oracle: the keys and the terminal's answers that come out are those
// that the decoder finds in the whole stream at once. Typed characters in
// UTF-8 or in ISO-8859-1, the same for both. Some streams begin with a
// terminal's answer of any length (up to several times the longest sequence
// read as one, the cut anywhere in it): the keys are those of the stream
// without it.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/key_decoder.h"
#include "terminal/terminal_keys.h"

namespace {

using namespace ppiterm;

struct Seen {
  std::vector<std::string> keys;
  std::vector<int> reports;  // Report and shape in one number
};

int reportCode(const KeyDecoder::Decoded& decoded) {
  return static_cast<int>(decoded.report) * 16 + decoded.shape;
}

Seen decodeWhole(std::string_view rest, const std::string& codeset) {
  static const KeyDecoder utf8Decoder("UTF-8");
  static const KeyDecoder latin1Decoder("ISO-8859-1");
  const KeyDecoder& decoder = codeset == "UTF-8" ? utf8Decoder : latin1Decoder;
  Seen seen;
  KeyDecoder::Unfinished inside = KeyDecoder::Unfinished::kNone;
  while (!rest.empty()) {
    const KeyDecoder::Decoded decoded = decoder.decode(rest, false, inside);
    if (decoded.used < 1 || decoded.used > rest.size()) std::abort();
    if (!decoded.key.empty()) seen.keys.push_back(decoded.key);
    if (decoded.report != KeyDecoder::Report::kNone) seen.reports.push_back(reportCode(decoded));
    inside = decoded.unfinished;
    rest.remove_prefix(decoded.used);
  }
  return seen;
}

// A terminal's answer: a device-attributes report or a control string, of
// `length` body bytes.
std::string answerOf(FuzzedDataProvider& provider) {
  const bool controlString = provider.ConsumeBool();
  const std::size_t length =
      provider.ConsumeIntegralInRange<std::size_t>(0, 3 * KeyDecoder::kLongestSequence);
  std::string answer = controlString ? "\x1b]10;" : "\x1b[?";
  for (std::size_t i = 0; i < length; ++i) {
    answer.push_back(controlString ? static_cast<char>(0x20 + i * 7 % 0x5F)
                                   : static_cast<char>(i % 3 == 2 ? ';' : '0' + i % 10));
  }
  answer += controlString ? "\x1b\\" : "c";
  return answer;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written <= 0) std::abort();
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string codeset = provider.ConsumeBool() ? "ISO-8859-1" : "UTF-8";
  const std::string answer = provider.ConsumeBool() ? answerOf(provider) : std::string();
  const std::size_t cut = provider.ConsumeIntegralInRange<std::size_t>(0, answer.size() + 64);
  const std::string keysTyped = provider.ConsumeRandomLengthString(128);
  const std::string bytes = answer + keysTyped;
  const std::size_t first = std::min(cut, bytes.size());

  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  Seen seen;
  TerminalKeys keys(fds[0], codeset);
  writeAll(fds[1], std::string_view(bytes).substr(0, first));
  keys.fetch(0);
  writeAll(fds[1], std::string_view(bytes).substr(first));
  ::close(fds[1]);
  for (;;) {
    if (std::optional<TerminalKeys::Read> read = keys.next(true)) {
      if (!read->decoded.key.empty()) seen.keys.push_back(read->decoded.key);
      if (read->decoded.report != KeyDecoder::Report::kNone) {
        seen.reports.push_back(reportCode(read->decoded));
      }
      continue;
    }
    if (!keys.fetch(-1) && keys.inputAtEnd()) break;
  }
  ::close(fds[0]);

  const Seen expected = decodeWhole(bytes, codeset);
  if (seen.keys != expected.keys || seen.reports != expected.reports) std::abort();
  if (seen.keys != decodeWhole(keysTyped, codeset).keys) std::abort();
  return 0;
}
