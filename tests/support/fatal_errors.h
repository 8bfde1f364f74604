#pragma once

#include <gtest/gtest.h>

#include "console/fatal_error.h"

namespace ppiterm {

// The FatalError that `call` raises; a test failure (and FatalError 0) when
// it raises none.
template <typename Call>
FatalError raisedFatalError(Call&& call) {
  try {
    call();
  } catch (const FatalError& error) {
    return error;
  }
  ADD_FAILURE() << "no FatalError raised";
  return FatalError(0, SourceLocation::current());
}

// Whether `call` raises FatalError `number`: EXPECT_TRUE(raisesFatalError(5, [&] { ... })).
template <typename Call>
::testing::AssertionResult raisesFatalError(int number, Call&& call) {
  try {
    call();
  } catch (const FatalError& error) {
    if (error.number() == number) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "FatalError " << error.number() << " instead of " << number;
  }
  return ::testing::AssertionFailure() << "no FatalError raised, expected " << number;
}

}  // namespace ppiterm
