#pragma once

#include <string>

namespace ppiterm {

// The reason behind an errno value as a short German UTF-8 text for the
// operator ("Keine Berechtigung").
std::string systemErrorText(int errorNumber);

}  // namespace ppiterm
