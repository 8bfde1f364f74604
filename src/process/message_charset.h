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

// Once at the start, before anything else changes the locale: takes the
// character set from the environment (LC_ALL, LC_CTYPE, LANG) and leaves
// the program's locale as it was.
void detect();

// `utf8` in the messages' character set.
std::string converted(std::string_view utf8);

}  // namespace ppiterm::message_charset
