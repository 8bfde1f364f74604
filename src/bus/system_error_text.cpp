/*
 * Turns an errno value into German text for messages to the operator. A fixed table is searched
 * first; a number it lacks is shown together with the C library's own description.
 */
#include "bus/system_error_text.h"

#include <cerrno>
#include <cstring>

namespace ppiterm {
namespace {

struct Reason {
  int errorNumber;
  const char* text;
};

// The texts end without a full stop, so that a message can go on after them. EAGAIN also covers
// EWOULDBLOCK, which is the same number on Linux.
constexpr Reason kReasons[] = {
    {ENOENT, "Datei oder Verzeichnis nicht vorhanden"},
    {EACCES, "Keine Berechtigung"},
    {EPERM, "Keine Berechtigung"},
    {EBUSY, "Gerät ist belegt"},
    {ENXIO, "Kein solches Gerät oder Gerät belegt"},
    {ENODEV, "Kein solches Gerät"},
    {ENOTTY, "Unpassende Operation für dieses Gerät"},
    {EISDIR, "Ist ein Verzeichnis"},
    {ENOTDIR, "Ein Teil des Pfades ist kein Verzeichnis"},
    {EROFS, "Dateisystem ist schreibgeschützt"},
    {ENOSPC, "Kein Platz mehr auf dem Gerät"},
    {EDQUOT, "Speicherplatzkontingent überschritten"},
    {EFBIG, "Datei zu groß"},
    {EPIPE, "Niemand liest mehr"},
    {EINVAL, "Ungültiges Argument"},
    {EIO, "Ein-/Ausgabefehler"},
    {EINTR, "Unterbrochen"},
    {EAGAIN, "Ressource vorübergehend nicht verfügbar"},
    {ENOSYS, "Funktion nicht unterstützt"},
};

}  // namespace

// Returns a string of its own, so a later strerror call that reuses its buffer cannot change it.
std::string systemErrorText(int errorNumber) {
  for (const Reason& reason : kReasons) {
    if (reason.errorNumber == errorNumber) return reason.text;
  }
  // strerror answers in English under the C locale; keep it as a clue.
  return "Systemfehler " + std::to_string(errorNumber) + " (" + std::strerror(errorNumber) + ")";
}

}  // namespace ppiterm
