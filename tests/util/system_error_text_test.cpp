#include "util/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace ppiterm {
namespace {

// Every error number has a German text, none the C library's English one.
TEST(SystemErrorText, EveryErrorNumberIsToldInGerman) {
  for (int error = 1; error < 134; ++error) {
    const std::string text = systemErrorText(error);
    const std::string english = std::strerror(error);
    EXPECT_EQ(text.find(english), std::string::npos) << error << ": " << text;
  }
  EXPECT_EQ(systemErrorText(EBADF), "Ungültiger Dateideskriptor");
  EXPECT_EQ(systemErrorText(EHWPOISON), "Systemfehler 133 (EHWPOISON)");
}

}  // namespace
}  // namespace ppiterm
