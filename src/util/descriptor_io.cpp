#include "util/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace ppiterm {

ReadToEnd readToEnd(int fd, std::size_t limit) {
  ReadToEnd result;
  char buffer[4096];
  while (result.text.size() <= limit) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.errorNumber = errno;
      break;
    }
    if (got == 0) break;
    result.text.append(buffer, static_cast<std::size_t>(got));
  }
  return result;
}

}  // namespace ppiterm
