#include "app/port_report.h"

#include <gtest/gtest.h>

#include "support/json_value.h"

namespace ppiterm {
namespace {

// Each report line is one JSON object that a JSON reader takes as it is meant.
TEST(PortReport, JsonLinesReadBackAsTheirValues) {
  for (int pn = 1; pn <= 7; ++pn) {
    for (int value : {0, 90, 255}) {
      std::string line = portReportJson({"read", pn, static_cast<std::uint8_t>(value), ""});
      std::optional<JsonValue> object = JsonReader::parse(line);
      ASSERT_TRUE(object) << line;
      EXPECT_EQ((*object)["command"].string, "read");
      EXPECT_EQ((*object)["port"].number, pn);
      EXPECT_EQ((*object)["value"].number, value);
      EXPECT_EQ((*object)["name"].type, JsonValue::Type::kString);
      EXPECT_EQ(object->object.count("time"), 0u);
    }
  }
  std::optional<JsonValue> watched =
      JsonReader::parse(portReportJson({"watch", 4, 165, "2024-05-01T12:00:00.123+02:00"}));
  ASSERT_TRUE(watched);
  EXPECT_EQ((*watched)["name"].string, "IC02 Port A");
  EXPECT_EQ((*watched)["time"].string, "2024-05-01T12:00:00.123+02:00");

  BoardState board;
  board.ic01ControlWord = 0x8B;
  std::optional<JsonValue> init = JsonReader::parse(controlWordsJson(board));
  ASSERT_TRUE(init);
  EXPECT_EQ((*init)["command"].string, "init");
  EXPECT_EQ((*init)["ic01"].number, 0x8B);
  EXPECT_EQ((*init)["ic02"].number, 0x9B);
}

TEST(PortReport, JsonStringsKeepEveryCharacter) {
  for (std::string_view text : {std::string_view("plain"), std::string_view("a \"quoted\" \\ back"),
                                std::string_view("tab\tnew\nline\x01\x1f"),
                                std::string_view("Gr\xc3\xbc\xc3\x9f"
                                                 "e")}) {
    std::optional<JsonValue> value = JsonReader::parse(jsonString(text));
    ASSERT_TRUE(value) << jsonString(text);
    EXPECT_EQ(value->string, text);
  }
  // The reader is strict, so it would catch what a JSON consumer refuses.
  for (std::string_view bad : {"{\"a\":1,}", "{\"a\":01}", "\"tab\there\"", "{\"a\":1}x", "{'a':1}",
                               "{\"a\":1,\"a\":2}"}) {
    EXPECT_FALSE(JsonReader::parse(bad)) << bad;
  }
}

}  // namespace
}  // namespace ppiterm
