#include "process/trace_report.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <ostream>

#include "process/messages.h"
#include "signals/signal_table.h"
#include "util/descriptor_io.h"
#include "util/system_error_text.h"
#include "util/text_layout.h"

namespace ppiterm {
namespace {

// The words of the report, apart from the numbers and the system's reason,
// in the order of kWords.
enum Piece : std::size_t {
  kOnlyLine,
  kAll,
  kLinesMissing,
  kLastOf,
  kLineMissing,
  kLastN,
  kOf,
  kOpen,
  kPartRegular,
  kPart,
  kClose,
  kCut,
  kSystemError,
  kPieces
};

constexpr std::array<std::string_view, kPieces> kWords = {
    "Die einzige Zeile fehlt",
    "Alle ",
    " Zeilen fehlen",
    "Die letzte von ",
    " Zeilen fehlt",
    "Die letzten ",
    " von ",
    " (",
    "Zeile nur teilweise geschrieben: kein Platz mehr oder Größengrenze",
    "Zeile nur teilweise geschrieben",
    ").",
    " Die letzte Zeile der Datei ist abgeschnitten.",
    "Systemfehler ",  // an errno without a text of its own
};

// The error numbers with a reason of their own in a TraceEndReport.
constexpr int kReasons = 256;

// A text that grows without allocating, cut at its capacity (more than any
// path the trace could have been opened with): for a signal handler.
class FixedText {
 public:
  void add(std::string_view text) noexcept {
    for (char c : text) {
      if (length_ < sizeof bytes_) bytes_[length_++] = c;
    }
  }
  void addNumber(std::uint64_t number) noexcept {
    char digits[20];
    std::size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0) add(std::string_view(&digits[--count], 1));
  }
  std::string_view text() const noexcept { return {bytes_, length_}; }

 private:
  char bytes_[8192];
  std::size_t length_ = 0;
};

// After `start`: what is missing and why. `words` are kWords as they are
// to be written; `reason` the text of an error number, empty for one it has
// none for.
template <typename Words, typename Reason>
void composeLoss(FixedText& text, const Words& words, const Reason& reason, const TraceLoss& loss) {
  const std::uint64_t lost = loss.lines - loss.written;
  if (loss.lines == 1) {
    text.add(words[kOnlyLine]);
  } else if (lost == loss.lines) {
    text.add(words[kAll]);
    text.addNumber(loss.lines);
    text.add(words[kLinesMissing]);
  } else if (lost == 1) {
    text.add(words[kLastOf]);
    text.addNumber(loss.lines);
    text.add(words[kLineMissing]);
  } else {
    text.add(words[kLastN]);
    text.addNumber(lost);
    text.add(words[kOf]);
    text.addNumber(loss.lines);
    text.add(words[kLinesMissing]);
  }
  text.add(words[kOpen]);
  if (loss.error != 0) {
    const auto because = reason(loss.error);
    if (because.empty()) {
      text.add(words[kSystemError]);
      text.addNumber(static_cast<std::uint64_t>(loss.error));
    } else {
      text.add(because);
    }
  } else {
    text.add(words[loss.regularFile ? kPartRegular : kPart]);
  }
  text.add(words[kClose]);
  if (loss.cutLineLeft) text.add(words[kCut]);
}

// Set while the screens run (TraceEndReport::install).
const TraceEndReport* volatile installedReport = nullptr;

void writeInstalledReport() noexcept {
  if (const TraceEndReport* report = installedReport) report->writeNow();
}

std::string lossStart(const std::string& path) {
  return "Das Protokoll in " + path + " ist unvollständig: ";
}

}  // namespace

std::string traceLossText(const std::string& path, const TraceLoss& loss) {
  if (loss.complete()) return "";
  FixedText text;
  text.add(lossStart(path));
  composeLoss(text, kWords, systemErrorText, loss);
  return std::string(text.text());
}

int reportTrace(const TracePort* trace, std::ostream& errors) {
  if (!trace) return 0;
  const std::string text = traceLossText(trace->path(), trace->loss());
  if (text.empty()) return 0;
  errors << kMessagePrefix << text << "\n";
  return kStatusTraceIncomplete;
}

TraceEndReport::TraceEndReport(const TracePort& trace) : trace_(trace) {
  auto ready = [](std::string_view text) {
    return message_charset::converted(escapedMessage(text));
  };
  start_ = ready(std::string(kMessagePrefix) + lossStart(trace.path()));
  for (std::size_t i = 0; i < kPieces; ++i) words_.push_back(ready(kWords[i]));
  reasons_.push_back("");
  for (int error = 1; error < kReasons; ++error) reasons_.push_back(ready(systemErrorText(error)));
}

TraceEndReport::~TraceEndReport() {
  if (installedReport == this) uninstall();
}

void TraceEndReport::writeNow() const noexcept {
  const TraceLoss loss = trace_.loss();
  if (loss.complete()) return;
  FixedText text;
  text.add(start_);
  auto reason = [this](int error) noexcept {
    return error > 0 && error < kReasons
               ? std::string_view(reasons_[static_cast<std::size_t>(error)])
               : std::string_view();
  };
  composeLoss(text, words_, reason, loss);
  text.add("\n");
  const int savedErrno = errno;
  std::string_view rest = text.text();
  // On a terminal broken at blanks to its width, as every other message.
  char laidOut[2 * sizeof(FixedText)];
  if (const std::size_t width = text_layout::terminalWidth(STDERR_FILENO); width > 0) {
    rest = std::string_view(laidOut, text_layout::laidOutInto(rest, width, kMessagePrefix.size(),
                                                              laidOut, sizeof laidOut));
  }
  // Bounded: a standard error that signals keep interrupting is given up
  // after a few tries.
  int interruptions = 0;
  writeAll(STDERR_FILENO, rest,
           [&interruptions]() noexcept { return errno == EINTR && ++interruptions < 16; });
  errno = savedErrno;
}

void TraceEndReport::install() const {
  installedReport = this;
  signals::onLeaving(signals::Leaving::kReport, &writeInstalledReport);
}

void TraceEndReport::uninstall() {
  installedReport = nullptr;
}

}  // namespace ppiterm
