// Runs a command on a pseudo-terminal, types keys into it and prints what the
// terminal shows, as text. Used for the screens in the README and by the
// checks of a fresh build.
//
//   screen_capture [--rows N] [--columns N] [--env NAME=VALUE]... STEP... -- COMMAND [ARG]...
//
// The steps run in order:
//   --timeout SECONDS  deadline of each following wait (default 10)
//   --wait TEXT        wait until some row shows TEXT (UTF-8)
//   --keys TEXT        type TEXT; \r \n \t \e \\ and \xHH stand for those bytes
//   --settle           wait until the program waits for input with its output read
//   --print            once the program waits for input, print the
//                      screen: one line a row, trailing blanks cut, down to the
//                      last row that shows something
//   --exit CODE        wait for the end and expect exit status CODE
// Exit status: 0 when every step did what it says, 1 when one failed (the
// screen goes to standard error), 2 for a command line not understood.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/pty_session.h"

namespace ppiterm {
namespace {

struct Step {
  std::string name;
  std::string value;
};

struct Request {
  PtySession::Options session;
  std::vector<Step> steps;
};

std::optional<int> parseInt(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return {};
  return value;
}

std::optional<std::string> unescape(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    if (++i == text.size()) return {};
    switch (text[i]) {
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case 't':
        bytes += '\t';
        break;
      case 'e':
        bytes += '\x1b';
        break;
      case '\\':
        bytes += '\\';
        break;
      case 'x': {
        if (i + 2 >= text.size()) return {};
        unsigned value = 0;
        const char* first = text.data() + i + 1;
        auto [end, error] = std::from_chars(first, first + 2, value, 16);
        if (error != std::errc() || end != first + 2) return {};
        bytes += static_cast<char>(value);
        i += 2;
        break;
      }
      default:
        return {};
    }
  }
  return bytes;
}

std::optional<Request> parse(int argc, char** argv) {
  Request request;
  int i = 1;
  for (; i < argc; ++i) {
    std::string_view name = argv[i];
    if (name == "--") break;
    if (name == "--settle" || name == "--print") {
      request.steps.push_back({std::string(name), {}});
      continue;
    }
    if (i + 1 == argc) return {};
    std::string value = argv[++i];
    if (name == "--rows" || name == "--columns") {
      auto number = parseInt(value);
      if (!number || *number < 1) return {};
      (name == "--rows" ? request.session.rows : request.session.columns) = *number;
    } else if (name == "--env") {
      if (value.find('=') == std::string::npos) return {};
      request.session.environment.push_back(value);
    } else if (name == "--timeout" || name == "--exit") {
      if (!parseInt(value)) return {};
      request.steps.push_back({std::string(name), value});
    } else if (name == "--keys") {
      auto bytes = unescape(value);
      if (!bytes) return {};
      request.steps.push_back({std::string(name), *bytes});
    } else if (name == "--wait") {
      request.steps.push_back({std::string(name), value});
    } else {
      return {};
    }
  }
  if (i + 1 >= argc) return {};
  request.session.argv.assign(argv + i + 1, argv + argc);
  return request;
}

void printScreen(const PtySession& session, std::FILE* out) {
  std::vector<std::string> rows;
  for (int row = 1; row <= session.rows(); ++row) {
    std::string text = session.rowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  for (const std::string& text : rows) std::fprintf(out, "%s\n", text.c_str());
}

int fail(const PtySession& session, const std::string& why) {
  std::fprintf(stderr, "screen_capture: %s; the screen:\n", why.c_str());
  printScreen(session, stderr);
  return 1;
}

int run(const Request& request) {
  PtySession session(request.session);
  std::chrono::milliseconds timeout = 10s;
  for (const Step& step : request.steps) {
    if (step.name == "--timeout") {
      timeout = std::chrono::seconds(*parseInt(step.value));
    } else if (step.name == "--wait") {
      const std::string& text = step.value;
      auto shown = [&] {
        for (int row = 1; row <= session.rows(); ++row) {
          if (session.rowText(row).find(text) != std::string::npos) return true;
        }
        return false;
      };
      if (!session.waitFor(shown, timeout)) return fail(session, "\"" + text + "\" not shown");
    } else if (step.name == "--keys") {
      session.send(step.value);
    } else if (step.name == "--settle") {
      if (!session.waitUntilIdle(timeout) && !session.exited()) {
        return fail(session, "the program did not go back to waiting for input");
      }
    } else if (step.name == "--print") {
      // A screen may be drawn in more than one write; print it whole.
      if (!session.waitUntilIdle(timeout) && !session.exited()) {
        return fail(session, "the program did not go back to waiting for input");
      }
      printScreen(session, stdout);
      std::fflush(stdout);
    } else if (step.name == "--exit") {
      if (!session.waitForExit(timeout)) return fail(session, "the program did not end");
      if (session.exitCode() != *parseInt(step.value)) {
        return fail(session,
                    "exit status " + std::to_string(session.exitCode()) + ", not " + step.value);
      }
    }
  }
  return 0;
}

}  // namespace
}  // namespace ppiterm

int main(int argc, char** argv) {
  auto request = ppiterm::parse(argc, argv);
  if (!request) {
    std::cerr << "usage: screen_capture [--rows N] [--columns N] [--env NAME=VALUE]... "
                 "[--timeout S | --wait TEXT | --keys TEXT | --settle | --print | --exit CODE]"
                 "... -- COMMAND [ARG]...\n";
    return 2;
  }
  return ppiterm::run(*request);
}
