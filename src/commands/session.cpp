#include <unistd.h>

#include <span>
#include <vector>

#include "board/port_report.h"
#include "commands/command_table.h"
#include "process/line_reader.h"
#include "process/messages.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

// What the end line of an answer begins with.
constexpr char kSessionEndMark = '.';

// The longest line a session takes, its line end not counted; a longer one
// is answered with status 2 and does not run.
constexpr std::size_t kMaxSessionLine = 64 * 1024;

// ["...","..."]
std::string jsonArray(std::span<const std::string> texts) {
  std::string text = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) text += (i ? "," : "") + jsonString(texts[i]);
  return text + "]";
}

// One line of the session and its answer: the lines of its commands, then
// the end with the line's status. In text the result lines come as the
// commands write them, then, for a line that failed, one line for each of
// its messages and one for the commands that did not run, then ". STATUS".
// In JSON the whole answer is one object on one line, the results written
// into it as they come, so that a watch's changes do not gather in memory.
class Request {
 public:
  using Output = std::function<CommandStep(std::string_view)>;
  Request(const CommandEnvironment& env, const Output& output) : env_(env), output_(output) {}

  // Takes a result line of a command.
  CommandStep result(std::string_view line) {
    if (!env_.json) return output_(line);
    std::string text(opened_ ? "," : "{\"results\":[");
    opened_ = true;
    return env_.outputPart(text.append(line));
  }

  void message(std::string_view text) { messages_.emplace_back(text); }
  const std::vector<std::string>& messages() const { return messages_; }

  // The end of the answer, with the line's status and the commands that did
  // not run; the messages belong to it when the line failed.
  CommandStep end(int status, std::span<const std::string> notRun) {
    std::span<const std::string> errors;
    if (status != kStatusDone) errors = messages_;
    if (env_.json) {
      std::string text(opened_ ? "" : "{\"results\":[");
      text += "],\"status\":" + std::to_string(status) + ",\"errors\":" + jsonArray(errors) +
              ",\"not_run\":" + jsonArray(notRun);
      return output_(text + "}");
    }
    for (const std::string& message : errors) {
      // One line each, whatever the message holds.
      const std::string line =
          "Fehler (Status " + std::to_string(status) + "): " + escapedText(message);
      if (CommandStep ended = output_(line)) return ended;
    }
    if (!notRun.empty()) {
      std::string line = "Nicht gelaufen:";
      for (std::size_t i = 0; i < notRun.size(); ++i) {
        line += (i ? "; " : " ") + escapedText(notRun[i]);
      }
      if (CommandStep ended = output_(line)) return ended;
    }
    return output_(std::string(1, kSessionEndMark) + " " + std::to_string(status));
  }

 private:
  const CommandEnvironment& env_;
  const Output& output_;
  bool opened_ = false;
  std::vector<std::string> messages_;
};

// The message for a --format that would make an answer line look like the
// end line, else empty.
std::string sessionFormatError(std::string_view format) {
  bool lineStart = true;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // The character as it goes out, its escape taken.
    char c = format[i];
    if (c == '\\' && i + 1 < format.size()) {
      c = format[++i];
      if (c == 'n') c = '\n';
    }
    if (lineStart && c == kSessionEndMark) {
      return "--format: In einer Sitzung darf keine Zeile der Ausgabe mit „" +
             std::string(1, kSessionEndMark) +
             "“ beginnen; so beginnt nur das Ende einer Antwort. Tipp: Stellen Sie ein "
             "anderes Zeichen davor.";
    }
    lineStart = c == '\n' || c == '\r';
  }
  return "";
}

// The lines of standard input, each answered; `request` is the line under
// way, `report` and `output` the session's own ways out.
CommandStep answerLines(CommandContext& context, Request*& request,
                        const std::function<void(std::string_view)>& report,
                        const Request::Output& output) {
  CommandEnvironment& env = context.env;
  // Standard input, a line at a time, waiting for each as it comes.
  LineReader input(STDIN_FILENO, {.maxLine = kMaxSessionLine, .block = 4096, .waitReadable = true});
  int worst = kStatusDone;
  for (std::string line;;) {
    const LineReader::Result read = input.next(line);
    if (read == LineReader::Result::kEnd) return worst == kStatusDone ? kGoOn : CommandStep(worst);
    if (read == LineReader::Result::kSignal) return kStatusSignalBase + env.stopSignal();
    if (read == LineReader::Result::kFailed) {
      report("session: Die Standardeingabe lässt sich nicht lesen: " +
             systemErrorText(input.errorNumber()));
      return worseStatus(worst, kStatusNoPort);
    }
    Request answer(env, output);
    int status = kStatusDone;
    std::vector<std::string> notRun;
    if (!input.lineEnded()) {
      answer.message(
          "session: Die Eingabe endet mitten in einer Zeile (ohne Zeilenwechsel); die "
          "abgeschnittene Zeile läuft nicht. Tipp: Schließen Sie jede Zeile mit einem "
          "Zeilenwechsel ab.");
      status = kStatusLineCutOff;
    } else if (read == LineReader::Result::kTooLong) {
      answer.message("session: Die Zeile ist zu lang: Eine Zeile darf höchstens " +
                     std::to_string(kMaxSessionLine) +
                     " Bytes (64 KiB) vor ihrem Zeilenwechsel haben; sie läuft nicht.");
      status = kStatusBadCommand;
    } else {
      request = &answer;
      status = context.runLine(line, notRun);
      request = nullptr;
    }
    if (context.outputEnded()) return context.flush().statusOr(status);
    // A line that went well answers with its results alone; what it said on
    // the way (a wait for the shared board) goes where it goes outside.
    if (status == kStatusDone) {
      for (const std::string& message : answer.messages()) report(message);
    }
    worst = worseStatus(worst, status);
    if (CommandStep ended = answer.end(status, notRun)) return ended;
    if (CommandStep ended = context.flush()) return ended;
    if (status >= kStatusSignalBase) return status;
    if (int signo = env.stopSignal()) return kStatusSignalBase + signo;
  }
}

}  // namespace

CommandStep runSession(CommandContext& context, const Command&) {
  CommandEnvironment& env = context.env;
  if (std::string error = sessionFormatError(env.format); !error.empty()) {
    env.report(error);
    return kStatusBadCommand;
  }
  // While a line runs, its messages and its result lines go into its answer.
  Request* request = nullptr;
  const std::function<void(std::string_view)> report = env.report;
  const Request::Output output = env.output;
  env.report = [&](std::string_view message) {
    if (request) return request->message(message);
    report(message);
  };
  env.output = [&](std::string_view line) {
    return request ? request->result(line) : output(line);
  };
  const CommandStep result = answerLines(context, request, report, output);
  env.report = report;
  env.output = output;
  return result;
}

}  // namespace ppiterm
