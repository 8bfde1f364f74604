#include "console/fatal_error.h"

#include "console/text.h"

namespace ppiterm {

Cp437String fatalErrorMessage(int number) {
  switch (number) {
    case FatalError::kIllegalFunctionCall:
      return Cp437String("Unzulässiger Funktionsaufruf"_cp);
    case FatalError::kOverflow:
      return Cp437String("Überlauf"_cp);
    default:
      return "Laufzeitfehler "_cp + numberText(number).substr(1);
  }
}

}  // namespace ppiterm
