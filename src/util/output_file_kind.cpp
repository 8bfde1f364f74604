#include "util/output_file_kind.h"

#include <sys/stat.h>

namespace ppiterm {

const char* refusedOutputKind(mode_t mode) {
  if (S_ISREG(mode) || S_ISFIFO(mode) || S_ISCHR(mode)) return nullptr;
  if (S_ISDIR(mode)) return "ein Verzeichnis";
  if (S_ISSOCK(mode)) return "ein Socket";
  if (S_ISBLK(mode)) return "ein Blockgerät";
  return "keine gewöhnliche Datei";
}

}  // namespace ppiterm
