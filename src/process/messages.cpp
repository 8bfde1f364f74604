#include "process/messages.h"

#include <iconv.h>
#include <unistd.h>

#include <cerrno>

#include "signals/signal_table.h"
#include "terminal/glyph_encoding.h"
#include "util/descriptor_io.h"
#include "util/number_text.h"
#include "util/text_layout.h"
#include "util/utf8.h"

namespace ppiterm {
namespace {

void writeError(const std::string& text) {
  std::string message = escapedMessage(text);
  if (const std::size_t width = text_layout::terminalWidth(STDERR_FILENO); width > 0) {
    message = text_layout::laidOutMessage(message, width, kMessagePrefix);
  }
  writeAll(STDERR_FILENO, message_charset::converted(message),
           [] { return errno == EINTR && signals::noted() == 0; });
}

bool isControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::string escaped(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Decoded decoded = utf8::decode(text, at);
    const std::string_view bytes = text.substr(at, decoded.length);
    const char32_t c = decoded.character;
    if (decoded.valid && (!isControl(c) || (keepLineBreaks && c == '\n'))) {
      out.append(bytes);
    } else {
      for (const char byte : bytes) {
        out.append("\\x").append(hexDigits(static_cast<unsigned char>(byte), 2, HexCase::kLower));
      }
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace

void reportError(std::string_view message) {
  std::string line(kMessagePrefix);
  writeError(line.append(message).append("\n"));
}

void reportLines(std::string_view lines) {
  writeError(std::string(lines));
}

void reportUsageError(std::string_view message, std::string_view hint) {
  reportError(std::string(message).append("\n").append(hint));
}

std::string escapedText(std::string_view text) {
  return escaped(text, false);
}

std::string escapedMessage(std::string_view text) {
  return escaped(text, true);
}

}  // namespace ppiterm

namespace ppiterm::message_charset {
namespace {

// No conversion while it stays so: UTF-8, or a locale of plain ASCII.
iconv_t conversion = reinterpret_cast<iconv_t>(-1);

}  // namespace

void detect() {
  static bool detected = false;
  if (detected) return;
  detected = true;
  // The character set the terminal's glyphs go in, plain ASCII as UTF-8.
  const std::string codeset = environmentCodeset();
  if (codeset != "UTF-8") conversion = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
}

void detectUnlessPrivileged() {
  if (!runsAsRootForAnotherUser()) detect();
}

std::string converted(std::string_view utf8) {
  if (conversion == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
  iconv(conversion, nullptr, nullptr, nullptr, nullptr);
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* next = out.data();
  std::size_t outLeft = out.size();
  while (inLeft > 0) {
    if (iconv(conversion, &in, &inLeft, &next, &outLeft) != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG || outLeft == 0) {
      const std::size_t used = static_cast<std::size_t>(next - out.data());
      out.resize(out.size() * 2);
      next = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    // A character the set cannot show even transliterated: a question mark.
    *next++ = '?';
    --outLeft;
    const std::size_t skipped = utf8::characterEnd(std::string_view(in, inLeft), 0);
    in += skipped;
    inLeft -= skipped;
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return out;
}

}  // namespace ppiterm::message_charset
