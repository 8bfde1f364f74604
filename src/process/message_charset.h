#pragma once

#include <string>
#include <string_view>

// The character set of the operator's messages. The program builds its
// texts in UTF-8; where the locale names another character set (a Latin-1
// locale such as de_DE.ISO-8859-1 or de_DE@euro), a message goes out in that
// set, with characters it lacks transliterated. The C and POSIX locales
// (plain ASCII) keep UTF-8, as the screens do: the umlauts of a message
// would otherwise all be lost.
namespace ppiterm::message_charset {

// Takes the character set from the environment (LC_ALL, LC_CTYPE, LANG)
// and leaves the program's locale as it was; once, later calls do nothing.
// It loads the locale's files and a conversion module named by the
// environment, so under sudo or pkexec it waits until root is given up:
// the messages before that stay in UTF-8.
void detect();

// At the start: detect() unless the program runs as root for another user
// (sudo, pkexec), who then gets it right after root is given up.
void detectUnlessPrivileged();

// `utf8` in the messages' character set.
std::string converted(std::string_view utf8);

}  // namespace ppiterm::message_charset
