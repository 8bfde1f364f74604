// A terminal's answers to the program's start-up queries, of every length
// up to far beyond what real terminals send (xterm's device attributes take
// 35 bytes), are read whole: the first screen is the port-mode screen with
// every port an input, and nothing reached the board.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

// An answer of the kind `start` ... `end`, `length` bytes long, its body
// parameters as a terminal gives them.
std::string answerOf(std::size_t length, std::string_view start, std::string_view end) {
  std::string answer(start);
  for (std::size_t i = 0; answer.size() + end.size() < length; ++i) {
    answer.push_back(i % 3 == 2 ? ';' : static_cast<char>('1' + i % 9));
  }
  return answer + std::string(end);
}

bool isDeviceAttributes(std::string_view bytes) {
  return bytes.starts_with("\x1b[?") && bytes.ends_with('c');
}

bool isCursorShape(std::string_view bytes) {
  return bytes.starts_with("\x1bP") && bytes.ends_with("\x1b\\");
}

void expectPortModeUntouched(std::size_t length,
                             const std::function<std::string(std::string_view)>& answers) {
  SCOPED_TRACE("answers of " + std::to_string(length) + " bytes");
  TempFile trace;
  PtySession session(ppitermCommand({"--simulate", "--trace", trace.path()}));
  session.replaceAnswers(answers);
  ASSERT_TRUE(showsScreen(session, "port_mode_start"));
  ASSERT_TRUE(session.waitUntilIdle());
  EXPECT_TRUE(showsScreen(session, "port_mode_start", 0ms));
  EXPECT_EQ(session.bells(), 0);
  EXPECT_TRUE(trace.lines().empty()) << trace.contents();
}

// The device attributes, from the shortest (no attribute at all) on.
TEST(E2eTerminalAnswers, DeviceAttributesOfEveryLength) {
  for (std::size_t length = 4; length <= 200; ++length) {
    expectPortModeUntouched(length, [length](std::string_view bytes) {
      return isDeviceAttributes(bytes) ? answerOf(length, "\x1b[?", "c") : std::string(bytes);
    });
  }
}

// The cursor shape's answer of every length from the shortest ("not
// known") on, with the device attributes
// as xterm sends them behind it.
TEST(E2eTerminalAnswers, CursorShapeAnswersOfEveryLength) {
  for (std::size_t length = 7; length <= 200; ++length) {
    expectPortModeUntouched(length, [length](std::string_view bytes) {
      if (isDeviceAttributes(bytes)) return std::string("\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c");
      if (!isCursorShape(bytes)) return std::string(bytes);
      return answerOf(length, "\x1bP0$r", "\x1b\\");
    });
  }
}

}  // namespace
}  // namespace ppiterm
