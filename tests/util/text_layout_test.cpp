#include "util/text_layout.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ppiterm {
namespace {

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::size_t columnsOf(const std::string& line) {
  std::size_t columns = 0;
  for (const char byte : line) columns += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return columns;
}

const std::string kMessage =
    "ppiterm: Kein Zugriff auf /dev/parport0: Gerät nicht vorhanden. Tipp: Laden Sie den Treiber "
    "(sudo modprobe ppdev), wählen Sie mit --device ein anderes Gerät, oder starten Sie mit "
    "--simulate ohne Hardware.\n";

// Every word whole and in its order, no line wider than the terminal, the
// hint on a line of its own under the message's text.
TEST(TextLayout, AMessageIsBrokenAtBlanksWithTheHintOnItsOwnLine) {
  for (const std::size_t width : {80u, 60u, 40u, 30u}) {
    SCOPED_TRACE(width);
    const std::string laidOut = text_layout::laidOutMessage(kMessage, width, "ppiterm: ");
    EXPECT_EQ(wordsOf(laidOut), wordsOf(kMessage));
    const std::vector<std::string> lines = linesOf(laidOut);
    for (const std::string& line : lines) EXPECT_LE(columnsOf(line), width) << line;
    std::size_t hints = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with("         ")) << lines[i];
      hints += lines[i].starts_with("         Tipp: ");
    }
    EXPECT_EQ(hints, 1u);
  }
  EXPECT_EQ(text_layout::laidOutMessage(kMessage, 80, "ppiterm: "),
            "ppiterm: Kein Zugriff auf /dev/parport0: Gerät nicht vorhanden.\n"
            "         Tipp: Laden Sie den Treiber (sudo modprobe ppdev), wählen Sie mit\n"
            "         --device ein anderes Gerät, oder starten Sie mit --simulate ohne\n"
            "         Hardware.\n");
}

// The signal handler's way gives what the usual one gives for a message
// without a hint.
TEST(TextLayout, TheWayWithoutAllocationBreaksAlike) {
  const std::string message =
      "ppiterm: Das Protokoll in /dev/full ist unvollständig: Alle 6 Zeilen fehlen (Kein Platz "
      "mehr auf dem Gerät).\n";
  for (const std::size_t width : {80u, 40u, 12u}) {
    char out[512];
    const std::size_t length = text_layout::laidOutInto(message, width, 9, out, sizeof out);
    EXPECT_EQ(std::string(out, length), text_layout::laidOutMessage(message, width, "ppiterm: "))
        << width;
  }
  char small[10];
  EXPECT_EQ(text_layout::laidOutInto(message, 80, 9, small, sizeof small), sizeof small);
}

TEST(TextLayout, ShortLinesAndLongWordsStayWhole) {
  EXPECT_EQ(text_layout::laidOutMessage("ppiterm: kurz\n(Hinweis)\n", 80, "ppiterm: "),
            "ppiterm: kurz\n(Hinweis)\n");
  const std::string path(50, 'x');
  EXPECT_EQ(text_layout::laidOutMessage("ppiterm: Datei " + path + " fehlt\n", 40, "ppiterm: "),
            "ppiterm: Datei\n         " + path + "\n         fehlt\n");
}

const std::string kColumns =
    "Aufruf: ppiterm [PORT]                die Bildschirme\n"
    "\n"
    "PORT (eine der drei Optionen; ohne sie: ppdev an /dev/parport0):\n"
    "  --direct           direkter Portzugriff (x86; braucht Root-Rechte, die das\n"
    "                     Programm gleich nach dem Öffnen abgibt)\n"
    "  write PN WERT [--mask MASKE]\n"
    "                     Byte an Port PN (1-6)\n";

TEST(TextLayout, ColumnsStayWhereTheyFitAndStandBelowTheirTermsWhereNot) {
  EXPECT_EQ(text_layout::laidOutColumns(kColumns, 80), kColumns);
  EXPECT_EQ(text_layout::laidOutColumns(kColumns, 40),
            "Aufruf: ppiterm [PORT]\n"
            "    die Bildschirme\n"
            "\n"
            "PORT (eine der drei Optionen; ohne sie:\n"
            "ppdev an /dev/parport0):\n"
            "  --direct\n"
            "      direkter Portzugriff (x86; braucht\n"
            "      Root-Rechte, die das Programm\n"
            "      gleich nach dem Öffnen abgibt)\n"
            "  write PN WERT [--mask MASKE]\n"
            "      Byte an Port PN (1-6)\n");
}

}  // namespace
}  // namespace ppiterm
