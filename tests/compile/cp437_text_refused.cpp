// Compiled by the "refused" tests once as it is, which must succeed, and once
// with each FAULT, which must not: text reaches the console only as CP437.
#include <string>

#include "console/console.h"

namespace ppiterm {

void draw(Console& console) {
  console.writeLine("Gültige Optionen: ║ ß"_cp);
#if FAULT == 1
  console.writeLine("Preis in €"_cp);  // a character the code page lacks
#elif FAULT == 2
  console.writeLine("Gr\xFC\xDF"_cp);  // Latin-1, not UTF-8
#elif FAULT == 3
  console.writeLine(std::string("Gültige Optionen"));  // unconverted text
#elif FAULT == 4
  console.writeText("Gültige Optionen");
#endif
}

}  // namespace ppiterm
