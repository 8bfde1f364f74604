#include "process/message_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "process/privilege_drop.h"

namespace ppiterm::message_charset {
namespace {

// No conversion while it stays so: UTF-8, or a locale of plain ASCII.
iconv_t conversion = reinterpret_cast<iconv_t>(-1);

bool keepsUtf8(const char* codeset) {
  return std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
         std::strcmp(codeset, "ASCII") == 0 || *codeset == '\0';
}

}  // namespace

void detect() {
  static bool detected = false;
  if (detected) return;
  detected = true;
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const std::string codeset = nl_langinfo(CODESET);
    if (!keepsUtf8(codeset.c_str())) {
      conversion = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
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
    ++in;
    --inLeft;
    while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
      ++in;
      --inLeft;
    }
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return out;
}

}  // namespace ppiterm::message_charset
