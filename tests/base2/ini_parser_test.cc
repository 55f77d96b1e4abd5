/*
 * Checks IniFile::Parse and Find on one text that mixes a comment, CRLF and LF line ends, padded
 * and quoted values, a repeated key, a repeated section and a key before any section. Section and
 * key names match without regard to case, and Find returns an empty optional when either is
 * absent.
 */
#include "base2/ini_parser.h"

#include <gtest/gtest.h>

namespace base2 {
namespace {

TEST(IniParserTest, FollowsTheProfileStringRules) {
  IniFile file = IniFile::Parse(
      "; comment\r\n"
      "[ShellConfig]\r\n"
      "  AppTitle =  \"Quoted Title\"  \r\n"
      "appTITLE=second\r\n"
      "Single='x'\r\n"
      "Half=\"open\r\n"
      "Mixed=\"x'\r\n"
      "MixedBack='x\"\r\n"
      "Lone=\"\r\n"
      "Empty=\r\n"
      "NoEquals\r\n"
      "[shellconfig]\r\n"
      "Late=1\r\n"
      "[Other]\n"
      "Key=a=b");
  // The padded line wins over the later appTITLE=second: blanks around name and value are trimmed,
  // the quote pair is dropped, and the first of a repeated key counts.
  EXPECT_EQ(file.Find("SHELLCONFIG", "apptitle"), "Quoted Title");
  EXPECT_EQ(file.Find("ShellConfig", "Single"), "x");
  // An opening quote with no closing partner is kept.
  EXPECT_EQ(file.Find("ShellConfig", "Half"), "\"open");
  // Only a matching pair is taken off: mismatched quotes stay as written.
  EXPECT_EQ(file.Find("ShellConfig", "Mixed"), "\"x'");
  EXPECT_EQ(file.Find("ShellConfig", "MixedBack"), "'x\"");
  // A single quote character is not a pair, so it stays.
  EXPECT_EQ(file.Find("ShellConfig", "Lone"), "\"");
  EXPECT_EQ(file.Find("ShellConfig", "Empty"), "");
  // A line without '=' defines no key at all.
  EXPECT_FALSE(file.Find("ShellConfig", "NoEquals").has_value());
  EXPECT_FALSE(file.Find("ShellConfig", "Late").has_value());  // only the first section of a name counts
  // The value is everything after the first '=', so later '=' signs are kept.
  EXPECT_EQ(file.Find("Other", "Key"), "a=b");
  EXPECT_FALSE(file.Find("Missing", "Key").has_value());
}

TEST(IniParserTest, KeysBeforeAnySectionAreIgnored) {
  // The key is dropped, not carried into the section that follows.
  EXPECT_FALSE(IniFile::Parse("Key=1\n[S]\n").Find("S", "Key").has_value());
}

}  // namespace
}  // namespace base2
