// Start-up failures: reported on standard error before any screen is drawn.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

struct Failure {
  std::vector<std::string> arguments;
  int exitCode;
  const char* inMessage;  // a text that the message on standard error must hold
};

void expectStartFailure(const Failure& failure) {
  TempFile errors;
  // The shell sends standard error to a file and then becomes ppiterm, so the
  // terminal shows only what the program writes to standard output.
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors.path(),
                                      ppitermBinary()};
  command.insert(command.end(), failure.arguments.begin(), failure.arguments.end());
  PtySession session(command);
  ASSERT_TRUE(endsWith(session, failure.exitCode));
  EXPECT_NE(errors.contents().find(failure.inMessage), std::string::npos)
      << "standard error: " << errors.contents();
  // The terminal was not touched: no screen set-up, nothing drawn.
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.screenText();
}

TEST(E2eCommandLine, MissingDeviceIsNamedAndEndsWithStatus1) {
  expectStartFailure({{"--device", "/nonexistent"}, 1, "/nonexistent"});
}

TEST(E2eCommandLine, CommandLineErrorsEndWithStatus2) {
  const Failure cases[] = {
      {{"--bogus"}, 2, "--bogus"},
      {{"--simulate", "--trace"}, 2, "--trace"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments.back());
    expectStartFailure(c);
  }
}

}  // namespace
}  // namespace ppiterm
