#include "process/vcd_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/port_operations.h"
#include "process/exit_status.h"
#include "util/output_file_kind.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

// The identifier of bit `bit` of the watch's port number `index`: one
// printable character from '!' on.
char identifier(std::size_t index, int bit) {
  return static_cast<char>('!' + index * 8 + static_cast<std::size_t>(bit));
}

std::string header(const std::vector<int>& ports, bool vectors, TimePoint date) {
  std::string text = "$date " + isoTime(date) + " $end\n";
  text += "$version ppiterm $end\n";
  text += "$timescale 1 us $end\n";
  text += "$scope module ppiterm $end\n";
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const std::string port = "P" + std::to_string(ports[i]);
    text += "$comment " + port + ": " + std::string(portName(ports[i])) + " $end\n";
    if (vectors) {
      text += "$var wire 8 " + std::string(1, identifier(i, 0)) + " " + port + " [7:0] $end\n";
      continue;
    }
    for (int bit = 0; bit < 8; ++bit) {
      text += "$var wire 1 " + std::string(1, identifier(i, bit)) + " " + port + "_" +
              std::to_string(bit) + " $end\n";
    }
  }
  text += "$upscope $end\n$enddefinitions $end\n";
  return text;
}

std::string refusedText(const std::string& path, const char* kind) {
  return "Die VCD-Datei " + path + " ist " + kind +
         ". Tipp: Wählen Sie mit --vcd eine Datei oder eine FIFO.";
}

}  // namespace

std::unique_ptr<VcdWriter> VcdWriter::create(const std::string& path, const std::vector<int>& ports,
                                             bool vectors, TimePoint date, SteadyTime start,
                                             std::string& error) {
  // Looked at before the open, and again on what was opened.
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (const char* kind = refusedOutputKind(info.st_mode)) {
      error = refusedText(path, kind);
      return nullptr;
    }
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = "Die VCD-Datei " + path + " lässt sich nicht anlegen: " + systemErrorText(errno);
    return nullptr;
  }
  if (::fstat(fd, &info) == 0) {
    if (const char* kind = refusedOutputKind(info.st_mode)) {
      ::close(fd);
      error = refusedText(path, kind);
      return nullptr;
    }
  }
  std::unique_ptr<VcdWriter> writer(new VcdWriter(fd, path, ports.size(), vectors, start));
  if (!writer->writeAll(header(ports, vectors, date))) {
    error = "Die VCD-Datei " + path +
            " lässt sich nicht schreiben: " + systemErrorText(writer->errorNumber_);
    return nullptr;
  }
  return writer;
}

VcdWriter::VcdWriter(int fd, std::string path, std::size_t ports, bool vectors, SteadyTime start)
    : fd_(fd), path_(std::move(path)), vectors_(vectors), start_(start), last_(ports, 0) {}

VcdWriter::~VcdWriter() {
  ::close(fd_);
}

bool VcdWriter::record(SteadyTime moment, const std::vector<std::uint8_t>& values) {
  // Time 0 is the first record: the watch's first reading.
  if (first_) start_ = moment;
  long long time = std::chrono::duration_cast<std::chrono::microseconds>(moment - start_).count();
  // Times only rise in a dump.
  if (time <= lastTime_) time = lastTime_ + 1;
  std::string text = "#" + std::to_string(time) + "\n";
  for (std::size_t i = 0; i < values.size() && i < last_.size(); ++i) {
    // The first record has every bit, each later one the bits that changed.
    const unsigned changed = first_ ? 0xFFu : static_cast<unsigned>(values[i] ^ last_[i]);
    if (vectors_) {
      if (changed != 0) {
        text += 'b';
        for (int bit = 7; bit >= 0; --bit) text += ((values[i] >> bit) & 1) ? '1' : '0';
        text += ' ';
        text += identifier(i, 0);
        text += '\n';
      }
      last_[i] = values[i];
      continue;
    }
    for (int bit = 0; bit < 8; ++bit) {
      if (((changed >> bit) & 1u) == 0) continue;
      text += ((values[i] >> bit) & 1) ? '1' : '0';
      text += identifier(i, bit);
      text += '\n';
    }
    last_[i] = values[i];
  }
  first_ = false;
  lastTime_ = time;
  return writeAll(text);
}

void VcdWriter::finish(SteadyTime moment) {
  if (first_ || errorNumber_ != 0) return;
  const long long time =
      std::chrono::duration_cast<std::chrono::microseconds>(moment - start_).count();
  if (time > lastTime_) {
    writeAll("#" + std::to_string(time) + "\n");
    lastTime_ = time;
  }
}

int VcdWriter::failure(const std::function<void(std::string_view)>& report) const {
  report("Die VCD-Datei " + path_ +
         " lässt sich nicht schreiben: " + systemErrorText(errorNumber_));
  return kStatusNoPort;
}

bool VcdWriter::writeAll(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      errorNumber_ = written < 0 ? errno : EIO;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace ppiterm
