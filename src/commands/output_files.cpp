/*
 * Finds outputs of one run that would land in the same file, comparing paths with sameFile, and
 * words the refusal. The options' outputs are checked among themselves first, then each command's
 * waveform file against them.
 */
#include "commands/output_files.h"

#include "util/output_path.h"

namespace ppiterm {

std::string sameOutputText(const OutputFile& file, const std::vector<OutputFile>& others) {
  for (const OutputFile& other : others) {
    if (!sameFile(file.path, other.path)) continue;
    return "Die Datei " + file.path + " ist zweimal als Ausgabe genannt, mit " + file.namedBy +
           " und mit " + other.namedBy +
           "; die eine Ausgabe würde die andere zerstören. Tipp: Wählen Sie für jede Ausgabe eine "
           "eigene Datei.";
  }
  return "";
}

std::string outputConflict(const std::vector<OutputFile>& outputs,
                           const std::vector<Command>& commands) {
  // Holds only the files already passed, so no file is compared with itself and each pair is
  // checked once.
  std::vector<OutputFile> seen;
  for (const OutputFile& file : outputs) {
    std::string text = sameOutputText(file, seen);
    if (!text.empty()) return text;
    seen.push_back(file);
  }
  for (const Command& command : commands) {
    if (!command.vcdFile) continue;
    std::string text = sameOutputText({*command.vcdFile, "--vcd"}, outputs);
    if (!text.empty()) return text;
  }
  return "";
}

}  // namespace ppiterm
