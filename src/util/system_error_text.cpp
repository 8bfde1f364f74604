#include "util/system_error_text.h"

#include <cerrno>
#include <cstring>

namespace ppiterm {
namespace {

struct Reason {
  int errorNumber;
  const char* text;
};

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
    {EBADF, "Ungültiger Dateideskriptor"},
    {EMFILE, "Zu viele offene Dateien im Prozess"},
    {ENFILE, "Zu viele offene Dateien im System"},
    {ENOMEM, "Nicht genügend Hauptspeicher"},
    {ELOOP, "Symbolische Verknüpfung, der nicht gefolgt wird, oder zu viele Ebenen davon"},
    {ENAMETOOLONG, "Dateiname zu lang"},
    {EEXIST, "Datei existiert bereits"},
    {EXDEV, "Verschieben zwischen Dateisystemen nicht möglich"},
    {ETXTBSY, "Programmdatei ist in Benutzung"},
    {ENOTEMPTY, "Verzeichnis ist nicht leer"},
    {EMLINK, "Zu viele Verknüpfungen"},
    {EOVERFLOW, "Wert zu groß für den Datentyp"},
    {ESPIPE, "Unzulässiges Positionieren"},
    {EFAULT, "Ungültige Adresse"},
    {ENOLCK, "Keine Sperren verfügbar"},
    {EDEADLK, "Verklemmung beim Sperren vermieden"},
    {ETIMEDOUT, "Zeitüberschreitung"},
    {ESTALE, "Veraltete Dateizugriffsnummer (NFS)"},
    {ENOTSUP, "Operation nicht unterstützt"},
    {ENOMEDIUM, "Kein Medium gefunden"},
    {EREMOTEIO, "Ein-/Ausgabefehler auf der Gegenseite"},
    {ENOBUFS, "Kein Pufferspeicher verfügbar"},
    {ECANCELED, "Abgebrochen"},
    {ERANGE, "Ergebnis außerhalb des Wertebereichs"},
    {EILSEQ, "Ungültige Zeichenfolge"},
    {ENOTCONN, "Nicht verbunden"},
    {ECONNRESET, "Verbindung vom Gegenüber zurückgesetzt"},
    {ENOTSOCK, "Kein Socket"},
    {ENOEXEC, "Kein ausführbares Programm"},
    {E2BIG, "Argumentliste zu lang"},
    {ESRCH, "Prozess nicht gefunden"},
    {ECHILD, "Keine Kindprozesse"},
    {EUCLEAN, "Dateisystem muss geprüft werden"},
};

}  // namespace

std::string systemErrorText(int errorNumber) {
  for (const Reason& reason : kReasons) {
    if (reason.errorNumber == errorNumber) return reason.text;
  }
  // The symbolic name as a clue for the rare rest (strerror would answer in
  // English under the C locale).
  const char* name = strerrorname_np(errorNumber);
  return "Systemfehler " + std::to_string(errorNumber) +
         (name ? " (" + std::string(name) + ")" : "");
}

}  // namespace ppiterm
