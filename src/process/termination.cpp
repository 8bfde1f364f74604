#include "process/termination.h"

#include <chrono>
#include <cstdint>
#include <string_view>
#include <thread>

#include "console/console.h"
#include "console/cp437_text.h"

namespace ppiterm {
namespace {

// The operator's message of a fatal error number.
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

// The module is the source file that raised the error, as eight characters.
Cp437String moduleName(std::string_view path) {
  std::string_view file = path.substr(path.find_last_of('/') + 1);
  file = file.substr(0, file.find('.'));
  Cp437String name = upperText(utf8ToCp437(file.substr(0, 8)));
  name.resize(8, cp437Char(' '));
  return name;
}

// Two groups of four hex digits: a hash of the source file, then the line.
Cp437String codeLocation(const SourceLocation& where) {
  std::uint32_t hash = 2166136261U;  // FNV-1a
  for (const char* c = where.file_name(); *c != '\0'; ++c) {
    hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619U;
  }
  auto group = [](std::uint32_t value) {
    return hexText(static_cast<std::int32_t>(value & 0xFFFF), 4);
  };
  return group(hash ^ (hash >> 16)) + ":"_cp + group(where.line());
}

}  // namespace

void endProgram(Console& console) {
  if (console.functionKeyLineShown()) console.setFunctionKeyLine(false);
  console.setCursorShape(CursorShape::kUnderline);
  console.setCursorVisible(true);
  console.present();
}

Cp437String fatalReportLine(const FatalError& error) {
  return fatalErrorMessage(error.number()) + " in Modul "_cp +
         moduleName(error.where().file_name()) + " an Adresse "_cp + codeLocation(error.where());
}

void writeFatalReport(Console& console, const FatalError& error) {
  console.plainLineBreak();
  console.writePlain(fatalReportLine(error));
  console.plainLineBreak();
  console.present();
}

void pauseForKey(Console& console) {
  if (!console.interactive()) return;
  console.plainLineBreak();
  console.writePlain("Beliebige Taste zum Fortsetzen drücken"_cp);
  console.present();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  console.discardTypeahead();
  try {
    console.waitKey();
  } catch (const InputEnded&) {
    // No key can come any more: go on with the end.
  }
  console.plainLineBreak();
  console.present();
}

}  // namespace ppiterm
