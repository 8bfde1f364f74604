#include "commands/vcd_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>

#include "board/board_sequences.h"
#include "process/exit_status.h"
#include "signals/signal_table.h"
#include "signals/signal_waits.h"
#include "util/output_path.h"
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
  text += "$version ppiterm " PPITERM_VERSION " $end\n";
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

std::string refusedLinkText(const std::string& path) {
  return "Die VCD-Datei " + path + " " + kRefusedLinkText +
         ". Tipp: Wählen Sie mit --vcd eine Datei in einem eigenen Verzeichnis.";
}

// Opens the dump's file for writing without waiting: a new file exclusively,
// an existing one as it is (emptied below where it is a regular file); a
// last component that is a symlink only where the link rule lets it be
// followed. -1 with the reason in `error`.
int openDump(const std::string& path, std::string& error) {
  const OutputLink link = lookAtOutputLink(path, ::lstat, ::stat, ::geteuid());
  if (link == OutputLink::kRefused) {
    error = refusedLinkText(path);
    return -1;
  }
  const int common = O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  const int noFollow = link == OutputLink::kFollow ? 0 : O_NOFOLLOW;
  int fd = ::open(path.c_str(), common | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), common | noFollow);
  // A link the rule trusts may point where no file is yet.
  if (fd < 0 && errno == ENOENT && link == OutputLink::kFollow) {
    fd = ::open(path.c_str(), common | O_CREAT, 0666);
  }
  if (fd >= 0) return fd;
  const int reason = errno;
  struct stat info {};
  if (reason == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
    error = "Die VCD-Datei " + path +
            " ist eine FIFO, die niemand liest. Tipp: Starten Sie zuerst das lesende Programm, "
            "oder wählen Sie mit --vcd eine andere Datei.";
  } else if (reason == ELOOP && noFollow != 0) {
    error = refusedLinkText(path);  // a link came in between the look and the open
  } else {
    error = "Die VCD-Datei " + path + " lässt sich nicht anlegen: " + systemErrorText(reason);
  }
  return -1;
}

}  // namespace

std::unique_ptr<VcdWriter> VcdWriter::create(const std::string& path, const std::vector<int>& ports,
                                             bool vectors, TimePoint date, SteadyTime start,
                                             std::optional<std::chrono::milliseconds> giveUpAfter,
                                             std::string& error) {
  // Looked at before the open, and again on what was opened.
  struct stat info {};
  auto refused = [&](bool looked) {
    const char* kind = looked ? refusedOutputKind(info.st_mode) : nullptr;
    if (kind) error = refusedText(path, kind);
    return kind != nullptr;
  };
  if (refused(::stat(path.c_str(), &info) == 0)) return nullptr;
  const int fd = openDump(path, error);
  if (fd < 0) return nullptr;
  if (refused(::fstat(fd, &info) == 0)) {
    ::close(fd);
    return nullptr;
  }
  // An earlier dump in the file goes; a FIFO or a device has nothing to empty.
  if (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
    error = "Die VCD-Datei " + path + " lässt sich nicht leeren: " + systemErrorText(errno);
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<VcdWriter> writer(new VcdWriter(fd, path, ports.size(), vectors, start));
  writer->regularFile_ = S_ISREG(info.st_mode);
  if (giveUpAfter) writer->giveUpAt_ = std::chrono::steady_clock::now() + *giveUpAfter;
  if (!writer->writeEntry(header(ports, vectors, date))) {
    error = writer->gaveWay_ == GaveWay::kSignal ? "" : writer->failureText();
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
    last_[i] = values[i];
    if (vectors_ && changed != 0) {
      text += 'b' + std::bitset<8>(values[i]).to_string() + ' ' + identifier(i, 0) + '\n';
    }
    for (int bit = 0; bit < 8 && !vectors_; ++bit) {
      if ((changed >> bit) & 1u) {
        text += ((values[i] >> bit) & 1) ? '1' : '0';
        text += identifier(i, bit);
        text += '\n';
      }
    }
  }
  first_ = false;
  lastTime_ = time;
  return writeEntry(text);
}

void VcdWriter::finish(SteadyTime moment) {
  if (first_ || !working()) return;
  const long long time =
      std::chrono::duration_cast<std::chrono::microseconds>(moment - start_).count();
  if (time > lastTime_) {
    writeEntry("#" + std::to_string(time) + "\n");
    lastTime_ = time;
  }
}

std::string VcdWriter::failureText() const {
  if (gaveWay_ == GaveWay::kDeadline) {
    return "Die VCD-Datei " + path_ +
           " nimmt nichts mehr auf: Ihr Leser hat bis zum Ende des Befehls nicht weitergelesen; "
           "der Signalverlauf endet vorher.";
  }
  std::string text =
      "Die VCD-Datei " + path_ + " lässt sich nicht schreiben: " + systemErrorText(errorNumber_);
  if (cutEntryLeft_) text += " Der letzte Eintrag der Datei ist abgeschnitten.";
  return text;
}

int VcdWriter::failure(const std::function<void(std::string_view)>& report) const {
  // A signal ends the watch as it would have ended it asleep.
  if (gaveWay_ == GaveWay::kSignal) return kStatusSignalBase + signals::noted();
  report(failureText());
  return kStatusNoPort;
}

bool VcdWriter::writeEntry(std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR && signals::noted() == 0) continue;
    if (written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A reader that does not read: wait for it, but not past a noted
      // signal or the end of the watch.
      if (errno != EINTR && signals::waitReady(fd_, POLLOUT, giveUpAt_)) continue;
      gaveWay_ = signals::noted() != 0 ? GaveWay::kSignal : GaveWay::kDeadline;
    } else {
      // A full disk or a size limit (after the part that went out), or another error.
      errorNumber_ = written < 0 ? errno : EIO;
    }
    takeBack(done);
    return false;
  }
  return true;
}

void VcdWriter::takeBack(std::size_t part) {
  if (part == 0) return;
  // The file ends with the last whole entry again; only a regular file can
  // take a part back (an entry goes into a pipe whole or not at all).
  struct stat info {};
  const auto length = static_cast<off_t>(part);
  cutEntryLeft_ = !(regularFile_ && ::fstat(fd_, &info) == 0 && info.st_size >= length &&
                    ::ftruncate(fd_, info.st_size - length) == 0);
}

}  // namespace ppiterm
