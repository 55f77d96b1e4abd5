/*
 * Covers the JSON helpers: parsing that accepts only a whole object, a nesting limit on brackets,
 * SetPath building nested objects from a dotted name, DeepMerge, and a writer that is compact,
 * sorts keys and turns bad bytes into replacement characters.
 */
#include "base2/json_util.h"

#include <gtest/gtest.h>

namespace base2 {
namespace {

TEST(JsonUtilTest, ParseGivesObjectsOnly) {
  EXPECT_EQ(ParseJsonObject(R"({"res":"a.png"})")->at("res"), "a.png");
  // Each of these fails: empty text, a non-object value, truncated or malformed text, and an
  // object followed by trailing text.
  for (const char* text : {"", "[1]", "\"text\"", "{", "{\"a\":}", "null", "{\"a\":1}trailing"}) {
    EXPECT_FALSE(ParseJsonObject(text).has_value()) << text;
  }
}

TEST(JsonUtilTest, NestingIsLimitedOutsideStringsOnly) {
  // kMaxJsonDepth brackets deep parses, while one level more is reported through is_discarded
  // rather than by an exception.
  std::string at_limit = std::string(base2::kMaxJsonDepth, '[') + std::string(base2::kMaxJsonDepth, ']');
  EXPECT_FALSE(base2::ParseJson(at_limit).is_discarded());
  EXPECT_TRUE(base2::ParseJson("[" + at_limit + "]").is_discarded());
  // Brackets inside a string (an escaped quote too) are text, not nesting.
  EXPECT_TRUE(base2::ParseJsonObject("{\"a\":\"" + std::string(1000, '[') + "\\\"\"}").has_value());
}

TEST(JsonUtilTest, DottedPathMakesNestedObjects) {
  Json object = Json::object();
  // SetPath splits the name at dots and creates objects along the way, so "a.b" and "a.c" share
  // one "a".
  SetPath(object, "a.b", "1");
  SetPath(object, "a.c", "2");
  SetPath(object, "x", "3");
  SetPath(object, "x.y", "4");  // a text in the way is replaced by an object
  EXPECT_EQ(WriteJson(object), R"({"a":{"b":"1","c":"2"},"x":{"y":"4"}})");
}

TEST(JsonUtilTest, DeepMergeMergesObjectsAndReplacesTheRest) {
  Json target = *ParseJsonObject(R"({"keep":1,"nested":{"a":1,"b":2},"replace":{"o":1},"list":[1]})");
  Json source = *ParseJsonObject(R"({"nested":{"b":3,"c":4},"replace":"text","list":[2],"new":true})");
  // Objects on both sides merge key by key at every level; any other source value, an array
  // included, replaces the target's, and new keys are added.
  DeepMerge(target, source);
  EXPECT_EQ(WriteJson(target),
            R"({"keep":1,"list":[2],"nested":{"a":1,"b":3,"c":4},"new":true,"replace":"text"})");
}

TEST(JsonUtilTest, WriterIsCompactSortedAndSurvivesBadBytes) {
  Json object = Json::object();
  object["zeta"] = "\xE4\xB8\xAD";
  object["alpha"] = "\xBF\xBC";  // not UTF-8
  // Each invalid byte becomes its own EF BF BD replacement character, so two bad bytes yield two.
  EXPECT_EQ(WriteJson(object), "{\"alpha\":\"\xEF\xBF\xBD\xEF\xBF\xBD\",\"zeta\":\"\xE4\xB8\xAD\"}");
}

}  // namespace
}  // namespace base2
