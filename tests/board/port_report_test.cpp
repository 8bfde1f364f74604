/*
 * Checks the ways a port reading is put into words: a JSON line, a text line with fixed fields,
 * and a format given by the operator. JSON is parsed back and compared by value, while text and
 * formatted output are compared as strings. A report may lack a time and a previous value, and the
 * tests cover both forms. Formats are validated by reportFormatError, separately from the
 * formatting itself.
 */
#include "board/port_report.h"

#include <gtest/gtest.h>

#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace ppiterm {
namespace {

// Each report line is one JSON object that a JSON reader takes as it is meant.
TEST(PortReport, JsonLinesReadBackAsTheirValues) {
  for (int pn = 1; pn <= 7; ++pn) {
    for (int value : {0, 90, 255}) {
      std::string line = portReportJson({"read", pn, static_cast<std::uint8_t>(value)});
      // With false as the third argument a syntax error yields a discarded value instead of an
      // exception, so the assertion below can print the offending line.
      nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
      ASSERT_TRUE(object.is_object()) << line;
      // The fallbacks here and below differ from the expected values, so a missing key fails the
      // check.
      EXPECT_EQ(object.value("command", ""), "read");
      EXPECT_EQ(object.value("port", -1), pn);
      EXPECT_EQ(object.value("value", -1), value);
      EXPECT_TRUE(object["name"].is_string());
      // Exactly command, port, name and value: a plain reading carries no time or previous value
      // keys.
      EXPECT_EQ(object.size(), 4u) << line;
    }
  }
  nlohmann::json watched = nlohmann::json::parse(
      portReportJson({"watch", 4, 165, "2024-05-01T12:00:00.123+02:00", "1714557600.123", 164}),
      nullptr, false);
  ASSERT_TRUE(watched.is_object());
  EXPECT_EQ(watched.value("name", ""), "IC02 Port A");
  EXPECT_EQ(watched.value("time", ""), "2024-05-01T12:00:00.123+02:00");
  // Passed in as text but written as a JSON number, since it is read back as a double.
  EXPECT_EQ(watched.value("seconds", 0.0), 1714557600.123);
  EXPECT_EQ(watched.value("previous", -1), 164);
  // The bits that differ from the previous value: 165 ^ 164 = 1.
  EXPECT_EQ(watched.value("changed", -1), 1);
  nlohmann::json first = nlohmann::json::parse(
      portReportJson({"watch", 4, 165, "2024-05-01T12:00:00.123+02:00", "1714557600.123"}), nullptr,
      false);
  ASSERT_TRUE(first.is_object());
  EXPECT_TRUE(first["previous"].is_null());
  EXPECT_TRUE(first["changed"].is_null());

  BoardState board;
  // Set without touching the directions, which shows that the JSON takes the stored word and does
  // not recompute it; the other chip keeps its initial 0x9B.
  board.ic01ControlWord = 0x8B;
  nlohmann::json init = nlohmann::json::parse(controlWordsJson(board), nullptr, false);
  ASSERT_TRUE(init.is_object());
  EXPECT_EQ(init.value("command", ""), "init");
  EXPECT_EQ(init.value("ic01", -1), 0x8B);
  EXPECT_EQ(init.value("ic02", -1), 0x9B);
}

// A text line keeps each field in its place whatever the port's name, so
// that it can be cut by position.
TEST(PortReport, TextFieldsKeepTheirPlaces) {
  for (int pn = 1; pn <= 7; ++pn) {
    std::istringstream words(portReportText({"read", pn, 165}));
    std::vector<std::string> fields(std::istream_iterator<std::string>(words), {});
    // Port, decimal, hex, the word HEX and eight bits make twelve fields, then comes the name.
    // This must stop the test on failure, as the indexes below would otherwise run past the end.
    ASSERT_GE(fields.size(), 13u);
    EXPECT_EQ(fields[0], std::to_string(pn));
    EXPECT_EQ(fields[1], "165");
    EXPECT_EQ(fields[2], "A5");
    EXPECT_EQ(fields[4] + fields[5] + fields[6] + fields[7] + fields[8] + fields[9] + fields[10] +
                  fields[11],
              "10100101");
  }
  // A time goes in front of the port and the seconds are left out; 0 ^ 56 gives the changed bits
  // 00111000.
  EXPECT_EQ(portReportText({"watch", 7, 0, "T", "1", 56}),
            "T  7    0  00 HEX  0 0 0 0  0 0 0 0  vorher 56  geändert 00111000  benutzerdef. "
            "Eingang");
}

// The operator's format: each field, with and without a previous value and a time.
TEST(PortReport, FormatFields) {
  const PortReport watched{"watch",          4,   0xA5, "2024-05-01T12:00:00.123+02:00",
                           "1714557600.123", 0xA4};
  const PortReport read{"read", 7, 0x38};
  const struct {
    std::string_view format;
    // A reference, so the two reports above have to outlive the table.
    const PortReport& report;
    std::string_view text;
  } cases[] = {
      {"%d", watched, "165"},
      {"%p %n", watched, "4 IC02 Port A"},
      {"%x/%b", watched, "A5/10100101"},
      {"%P %c", watched, "164 00000001"},
      {"%P %c", read, "- -"},
      {"%t %s", watched, "2024-05-01T12:00:00.123+02:00 1714557600.123"},
      {"%t %s", read, "- -"},
      {"100%% %d%%", read, "100% 56%"},
      {"port=%p,value=0x%x", read, "port=7,value=0x38"},
      {"plain", read, "plain"},
      {"", read, ""},
      {"%p\\t%d\\n", read, "7\t56\n"},
      {"%d\\\\n\\\\", read, "56\\n\\"},
  };
  for (const auto& c : cases) {
    // An empty result means the format is valid.
    EXPECT_EQ(reportFormatError(c.format), "") << c.format;
    EXPECT_EQ(portReportFormatted(c.format, c.report), c.text) << c.format;
  }
  EXPECT_EQ(reportFormatError("%d %q"),
            "--format: Unbekanntes Feld %q (bekannt sind %p %n %d %x %b %P %c %t %s und %%)");
  // The unknown character is quoted whole, although ä takes more than one byte in UTF-8.
  EXPECT_EQ(reportFormatError("%ä"),
            "--format: Unbekanntes Feld %ä (bekannt sind %p %n %d %x %b %P %c %t %s und %%)");
  EXPECT_EQ(reportFormatError("%d %"),
            "--format: Das letzte % steht allein (%% für ein Prozentzeichen)");
  const std::string escapes =
      " (bekannt sind \\n für einen Zeilenwechsel, \\t für einen Tabulator und \\\\ für "
      "einen Rückstrich)";
  EXPECT_EQ(reportFormatError("%d\\r"), "--format: Unbekannte Folge \\r" + escapes);
  EXPECT_EQ(reportFormatError("\\ä%d"), "--format: Unbekannte Folge \\ä" + escapes);
  EXPECT_EQ(reportFormatError("%d\\"),
            "--format: Der letzte \\ steht allein (\\\\ für einen Rückstrich)");
}

// The reader refuses control characters left unescaped and bytes that are not UTF-8.
TEST(PortReport, JsonStringsKeepEveryCharacter) {
  // The last literal is split before its final e, which would otherwise be read as another digit
  // of the hex escape \x9f.
  for (std::string_view text : {std::string_view("plain"), std::string_view("a \"quoted\" \\ back"),
                                std::string_view("tab\tnew\nline\x01\x1f"),
                                std::string_view("Gr\xc3\xbc\xc3\x9f"
                                                 "e")}) {
    // The result includes its own quotation marks, so it parses as a complete JSON document.
    nlohmann::json value = nlohmann::json::parse(jsonString(text), nullptr, false);
    ASSERT_TRUE(value.is_string()) << jsonString(text);
    EXPECT_EQ(value.get<std::string>(), text);
  }
}

}  // namespace
}  // namespace ppiterm
