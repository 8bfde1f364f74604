// The end-to-end binary is built from tests/e2e only; it shares the fixture
// reader with the unit tests through this file.
#include "support/screen_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
