#include "program/command_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "commands/command.h"
#include "process/line_reader.h"
#include "util/descriptor_io.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

// The most a copy takes; a longer input is refused.
constexpr long long kMaxScriptCopy = 256LL << 20;

// A command file's descriptor cut into lines; the last line runs without
// its line end.
class DescriptorLines : public ScriptLines {
 public:
  DescriptorLines(int fd, bool owned, std::string name)
      : fd_(fd),
        owned_(owned),
        name_(std::move(name)),
        reader_(fd, {.maxLine = kMaxScriptLine, .block = 64 * 1024, .waitReadable = false}) {}
  ~DescriptorLines() override {
    if (owned_) ::close(fd_);
  }

  Next next(std::string& line, std::string& error) override {
    switch (reader_.next(line)) {
      case LineReader::Result::kLine:
        return Next::kLine;
      case LineReader::Result::kTooLong:
        return Next::kTooLong;
      case LineReader::Result::kEnd:
      case LineReader::Result::kSignal:  // not waited for
        return Next::kEnd;
      case LineReader::Result::kFailed:
        break;
    }
    error = name_ + " lässt sich nicht lesen: " + systemErrorText(reader_.errorNumber());
    return Next::kFailed;
  }

 private:
  int fd_;
  bool owned_;
  std::string name_;
  LineReader reader_;
};

// An anonymous file in the temporary directory, or -1 with errno.
int temporaryFile() {
  const char* variable = std::getenv("TMPDIR");
  const std::string directory = variable && *variable ? variable : "/tmp";
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = directory + "/ppiterm-run.XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// Copies all of `from` into a new anonymous file; its descriptor at the
// start, or -1 with the message in `error`.
int copied(int from, const std::string& name, std::string& error) {
  const int to = temporaryFile();
  if (to < 0) {
    error = name +
            " lässt sich nicht zwischenspeichern: Die temporäre Datei lässt sich nicht "
            "anlegen: " +
            systemErrorText(errno);
    return -1;
  }
  long long total = 0;
  for (;;) {
    char block[64 * 1024];
    const ssize_t count = ::read(from, block, sizeof block);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = name + " lässt sich nicht lesen: " + systemErrorText(errno);
      break;
    }
    if (count == 0) {
      if (::lseek(to, 0, SEEK_SET) == 0) return to;
      error = name + " lässt sich nicht zwischenspeichern: " + systemErrorText(errno);
      break;
    }
    total += count;
    if (total > kMaxScriptCopy) {
      error = name + " ist größer als " + std::to_string(kMaxScriptCopy >> 20) +
              " MiB; so viel nimmt das Programm nur aus einer gewöhnlichen Datei. Tipp: Schreiben "
              "Sie die Befehle in eine Datei und nennen Sie diese.";
      break;
    }
    errno = 0;
    if (!writeAll(to, std::string_view(block, static_cast<std::size_t>(count)))) {
      error = name + " lässt sich nicht zwischenspeichern: " +
              systemErrorText(errno != 0 ? errno : ENOSPC);
      ::close(to);
      return -1;
    }
  }
  ::close(to);
  return -1;
}

}  // namespace

ScriptFiles::~ScriptFiles() {
  for (const auto& [path, fd] : copies_) ::close(fd);
}

std::unique_ptr<ScriptLines> ScriptFiles::open(const std::string& path, std::string& error) {
  const std::string name =
      path == "-" ? std::string("Die Standardeingabe") : "Die Datei " + shown(path);
  if (auto copy = copies_.find(path); copy != copies_.end()) {
    if (::lseek(copy->second, 0, SEEK_SET) != 0) {
      error = name + " lässt sich nicht noch einmal lesen: " + systemErrorText(errno);
      return nullptr;
    }
    return std::make_unique<DescriptorLines>(copy->second, false, name);
  }
  const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = name + " lässt sich nicht öffnen: " + systemErrorText(errno);
    return nullptr;
  }
  struct stat status {};
  if (fd != STDIN_FILENO && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    return std::make_unique<DescriptorLines>(fd, true, name);
  }
  const int copy = copied(fd, name, error);
  if (fd != STDIN_FILENO) ::close(fd);
  if (copy < 0) return nullptr;
  copies_[path] = copy;
  return std::make_unique<DescriptorLines>(copy, false, name);
}

}  // namespace ppiterm
