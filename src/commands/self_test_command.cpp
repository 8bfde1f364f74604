/*
 * Runs the board's self-test to its end, then prints its pair lines and turns the result into an
 * exit status.
 */
#include "commands/self_test_command.h"

#include "board/self_test.h"
#include "board/self_test_report.h"

namespace ppiterm {

std::string parseSelfTest(const Arguments& arguments, Command&) {
  return arguments.empty() ? "" : "selftest erwartet keine Argumente";
}

CommandStep runSelfTestCommand(CommandContext& context, const Command&) {
  CommandEnvironment& env = context.env;
  const SelfTestResult result = runSelfTest(env.bus, env.board);
  for (const PairTest& pair : result.pairs) {
    if (CommandStep status = context.output(env.json ? pairTestJson(pair) : pairTestText(pair))) {
      return status;
    }
  }
  // Checked before the faults, so a silent chip gives the no-answer status even when pairs were
  // faulty too. The pair lines are already out by then.
  if (!result.complete()) {
    if (!env.json) {
      if (CommandStep status = context.output("Selbsttest abgebrochen. " + boardResetText())) {
        return status;
      }
    }
    return context.noAnswer("Selbsttest: " + silentChipText(result));
  }
  // JSON output has the pair lines alone; a fault shows in the status either way.
  if (!env.json) {
    if (CommandStep status = context.output(selfTestSummary(result))) return status;
  }
  if (result.faultCount() > 0) return kStatusFaultFound;
  return std::nullopt;
}

}  // namespace ppiterm
