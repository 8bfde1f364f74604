#include "process/session_command.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/port_report.h"
#include "process/command_line.h"
#include "process/command_run.h"
#include "process/stop_signals.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

// Standard input, a line at a time, waiting for each as it comes.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  enum class Result { kLine, kTooLong, kEnd, kSignal, kFailed };

  Result next(std::string& line) {
    for (;;) {
      const std::size_t end = pending_.find('\n', scanned_);
      if (end != pending_.npos) {
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        scanned_ = 0;
        if (skipping_) {
          skipping_ = false;
          return Result::kTooLong;
        }
        return Result::kLine;
      }
      scanned_ = pending_.size();
      if (pending_.size() > kMaxSessionLine) {
        // The rest of the line is read and dropped.
        pending_.clear();
        scanned_ = 0;
        skipping_ = true;
      }
      if (ended_) {
        if (pending_.empty() && !skipping_) return Result::kEnd;
        line = std::move(pending_);
        pending_.clear();
        scanned_ = 0;
        const bool tooLong = skipping_;
        skipping_ = false;
        return tooLong ? Result::kTooLong : Result::kLine;
      }
      if (!stop_signals::waitReadable(fd_)) return Result::kSignal;
      char block[4096];
      const ssize_t count = ::read(fd_, block, sizeof block);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) continue;
      if (count < 0) {
        errorNumber_ = errno;
        return Result::kFailed;
      }
      if (count == 0) ended_ = true;
      pending_.append(block, static_cast<std::size_t>(count));
    }
  }

  int errorNumber() const { return errorNumber_; }

 private:
  int fd_;
  std::string pending_;
  std::size_t scanned_ = 0;
  bool ended_ = false;
  bool skipping_ = false;
  int errorNumber_ = 0;
};

// The answer in place of a line that failed, on standard output.
std::string errorLine(const CommandContext& context, int status, std::string_view message) {
  if (context.env.json) {
    return "{\"command\":\"error\",\"status\":" + std::to_string(status) +
           ",\"message\":" + jsonString(message) + "}";
  }
  return "Fehler (Status " + std::to_string(status) + "): " + std::string(message);
}

}  // namespace

std::string parseSession(const Arguments& arguments, Command&) {
  return arguments.empty() ? "" : "session erwartet keine Argumente";
}

CommandStep runSession(CommandContext& context, const Command&) {
  CommandEnvironment& env = context.env;
  LineReader input(STDIN_FILENO);
  int worst = kStatusDone;
  // The messages of the line under way, for its error line.
  std::vector<std::string> messages;
  const std::function<void(std::string_view)> report = env.report;
  env.report = [&](std::string_view message) {
    messages.emplace_back(message);
    report(message);
  };
  auto answer = [&](int status) -> CommandStep {
    for (const std::string& message : messages) {
      if (CommandStep ended = context.output(errorLine(context, status, message))) return ended;
    }
    return std::nullopt;
  };
  CommandStep result;
  for (std::string line;;) {
    const LineReader::Result read = input.next(line);
    if (read == LineReader::Result::kEnd) break;
    if (read == LineReader::Result::kSignal) {
      result = kStatusSignalBase + env.stopSignal();
      break;
    }
    if (read == LineReader::Result::kFailed) {
      env.report("session: Die Standardeingabe lässt sich nicht lesen: " +
                 systemErrorText(input.errorNumber()));
      result = worseStatus(worst, kStatusNoPort);
      break;
    }
    messages.clear();
    int status = kStatusDone;
    if (read == LineReader::Result::kTooLong) {
      env.report("session: Die Zeile ist zu lang (mehr als " +
                 std::to_string(kMaxSessionLine / 1024) + " KiB)");
      status = kStatusBadCommand;
    } else {
      CommandList list = parseCommandLine(line);
      if (!list.error.empty()) {
        env.report(list.error);
        status = kStatusBadCommand;
      } else {
        status = runCommands(list.commands, context);
      }
    }
    if (context.outputEnded()) {
      result = context.flush().value_or(status);
      break;
    }
    if (status != kStatusDone) {
      if (CommandStep ended = answer(status)) {
        result = ended;
        break;
      }
    }
    worst = worseStatus(worst, status);
    if (CommandStep ended = context.flush()) {
      result = ended;
      break;
    }
    if (int signo = env.stopSignal()) {
      result = kStatusSignalBase + signo;
      break;
    }
  }
  env.report = report;
  if (result) return result;
  return worst == kStatusDone ? std::nullopt : CommandStep(worst);
}

}  // namespace ppiterm
