#include "app/port_report.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace ppiterm {
namespace {

// Each report line is one JSON object that a JSON reader takes as it is meant.
TEST(PortReport, JsonLinesReadBackAsTheirValues) {
  for (int pn = 1; pn <= 7; ++pn) {
    for (int value : {0, 90, 255}) {
      std::string line = portReportJson({"read", pn, static_cast<std::uint8_t>(value), ""});
      nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
      ASSERT_TRUE(object.is_object()) << line;
      EXPECT_EQ(object.value("command", ""), "read");
      EXPECT_EQ(object.value("port", -1), pn);
      EXPECT_EQ(object.value("value", -1), value);
      EXPECT_TRUE(object["name"].is_string());
      EXPECT_EQ(object.size(), 4u) << line;
    }
  }
  nlohmann::json watched = nlohmann::json::parse(
      portReportJson({"watch", 4, 165, "2024-05-01T12:00:00.123+02:00"}), nullptr, false);
  ASSERT_TRUE(watched.is_object());
  EXPECT_EQ(watched.value("name", ""), "IC02 Port A");
  EXPECT_EQ(watched.value("time", ""), "2024-05-01T12:00:00.123+02:00");

  BoardState board;
  board.ic01ControlWord = 0x8B;
  nlohmann::json init = nlohmann::json::parse(controlWordsJson(board), nullptr, false);
  ASSERT_TRUE(init.is_object());
  EXPECT_EQ(init.value("command", ""), "init");
  EXPECT_EQ(init.value("ic01", -1), 0x8B);
  EXPECT_EQ(init.value("ic02", -1), 0x9B);
}

// The reader refuses control characters left unescaped and bytes that are not UTF-8.
TEST(PortReport, JsonStringsKeepEveryCharacter) {
  for (std::string_view text : {std::string_view("plain"), std::string_view("a \"quoted\" \\ back"),
                                std::string_view("tab\tnew\nline\x01\x1f"),
                                std::string_view("Gr\xc3\xbc\xc3\x9f"
                                                 "e")}) {
    nlohmann::json value = nlohmann::json::parse(jsonString(text), nullptr, false);
    ASSERT_TRUE(value.is_string()) << jsonString(text);
    EXPECT_EQ(value.get<std::string>(), text);
  }
}

}  // namespace
}  // namespace ppiterm
