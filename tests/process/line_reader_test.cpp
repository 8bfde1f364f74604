#include "process/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace ppiterm {
namespace {

// What the reader gives for each line: its result, the text of a line taken,
// and whether the line had its line end.
struct Given {
  LineReader::Result result;
  std::string line;
  bool ended;
  bool operator==(const Given&) const = default;
};

struct Case {
  std::string input;
  std::vector<Given> expected;
};

std::vector<Given> readAll(const std::string& input, LineReader::Options options) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  LineReader reader(fds[0], options);
  std::vector<Given> given;
  for (;;) {
    std::string line;
    const LineReader::Result result = reader.next(line);
    if (result != LineReader::Result::kLine && result != LineReader::Result::kTooLong) break;
    given.push_back({result, result == LineReader::Result::kLine ? line : "", reader.lineEnded()});
  }
  ::close(fds[0]);
  return given;
}

TEST(LineReader, CutsLinesAndSkipsOverLongOnesWhateverTheReadsGive) {
  using R = LineReader::Result;
  // The longest line is four bytes; reads of three bytes part lines and
  // line ends in every way.
  const std::vector<Case> cases = {
      {"", {}},
      {"ab\n\ncd\n", {{R::kLine, "ab", true}, {R::kLine, "", true}, {R::kLine, "cd", true}}},
      {"abcd\nabcde\nx\n",
       {{R::kLine, "abcd", true}, {R::kTooLong, "", true}, {R::kLine, "x", true}}},
      {"abcdefghijklmnop\nx\n", {{R::kTooLong, "", true}, {R::kLine, "x", true}}},
      {"ab\ncd", {{R::kLine, "ab", true}, {R::kLine, "cd", false}}},
      {"ab\nabcd", {{R::kLine, "ab", true}, {R::kLine, "abcd", false}}},
      {"ab\nabcdefghij", {{R::kLine, "ab", true}, {R::kTooLong, "", false}}},
  };
  for (const std::size_t block : {std::size_t{3}, std::size_t{4096}}) {
    for (const bool wait : {false, true}) {
      for (const Case& c : cases) {
        EXPECT_EQ(readAll(c.input, {.maxLine = 4, .block = block, .waitReadable = wait}),
                  c.expected)
            << "input " << testing::PrintToString(c.input) << ", block " << block;
      }
    }
  }
}

TEST(LineReader, AFailedReadGivesItsErrorNumber) {
  LineReader reader(-1, {.maxLine = 4, .block = 16, .waitReadable = false});
  std::string line;
  EXPECT_EQ(reader.next(line), LineReader::Result::kFailed);
  EXPECT_EQ(reader.errorNumber(), EBADF);
}

}  // namespace
}  // namespace ppiterm
