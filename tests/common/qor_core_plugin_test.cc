/*
 * Exercises the plugin runtime: storing parameters, reading string members from JSON arguments,
 * text conversion, and dispatching actions through RunProcessMessage into a fixed answer buffer.
 * Log output is captured to check warnings, the thinning of long or frequent lines, and the
 * message written when an action throws. Each answer size is given in bytes, twice the count of
 * UTF-16 units.
 */
#include "common/qor_core_plugin.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/log_capture.h"

namespace qor_plugin {
// These two names appear in the captured log prefix, as the last test expects
// "[V(9/9)]【runtime::...".
const char kModuleName[] = "runtime";
const char kVersionTag[] = "[V(9/9)]";
}  // namespace qor_plugin

namespace qor_plugin {
namespace {

// Two distinct functions let the test tell which pointer was kept.
void PLN_CALL FirstLog(int, const char*) {}
void PLN_CALL SecondLog(int, const char*) {}

TEST(PluginRuntimeTest, SetParamStoresOnlyTheThreeKeys) {
  PlnSetParam("LOG", reinterpret_cast<intptr_t>(&FirstLog));
  PlnSetParam("LOG", reinterpret_cast<intptr_t>(&SecondLog));
  PlnSetParam("log", reinterpret_cast<intptr_t>(&FirstLog));
  PlnSetParam("OTHER", reinterpret_cast<intptr_t>(&FirstLog));
  // A second "LOG" replaces the first, while lowercase "log" and "OTHER" leave it alone, so the
  // key is matched exactly.
  EXPECT_EQ(g_log_, &SecondLog);
  EXPECT_EQ(PlnUnInitialize(), 0);
  // PlnUnInitialize returns 0 and clears the stored log function.
  EXPECT_EQ(g_log_, nullptr);
}

TEST(PluginRuntimeTest, ArgsMembersReadAsStrings) {
  EXPECT_EQ(ReadArgsMember(u"{\"res\":\"图.png\",\"n\":1}", "res"), "图.png");
  // Only string members are returned; a number, a missing member, an array or empty text gives
  // nothing.
  EXPECT_FALSE(ReadArgsMember(u"{\"n\":1}", "n"));
  EXPECT_FALSE(ReadArgsMember(u"{\"n\":1}", "res"));
  EXPECT_FALSE(ReadArgsMember(u"[1]", "res"));
  EXPECT_FALSE(ReadArgsMember(u"", "res"));
  EXPECT_EQ(DeserializeJson("not json"), nullptr);
  EXPECT_EQ(DeserializeJson("{\"a\":{\"b\":1}}")->at("a").at("b"), 1);
}

TEST(PluginRuntimeTest, ArgumentsThatAreNoObjectSayWhyInTheLog) {
  testsupport::LogCapture log;
  EXPECT_FALSE(ReadArgsMember(u"{res: 'photo.png'}", "res"));
  EXPECT_TRUE(log.Contains("the arguments for \"res\" are not a JSON object: [json.exception.parse_error")) << log.Contents();
  EXPECT_FALSE(ReadArgsMember(u"[1]", "res"));
  EXPECT_TRUE(log.Contains("they are JSON, but not an object (array)")) << log.Contents();
  // 100000 opening brackets trip the depth limit before any parse error.
  EXPECT_FALSE(ReadArgsMember(std::u16string(100000, u'[').c_str(), "res"));
  EXPECT_TRUE(log.Contains("not a JSON object: nested too deeply")) << log.Contents();
}

TEST(PluginRuntimeTest, TextConversionsRoundTrip) {
  EXPECT_EQ(StrToWstr("plain"), u"plain");
  EXPECT_EQ(wstr2str(u"plain"), "plain");
  // The lone surrogate ends the conversion, so only the text before it comes back.
  EXPECT_EQ(wstr2str(u"ab\xD800" u"cd"), "ab");  // stops before what cannot be converted
  EXPECT_EQ(StrToWstr(""), u"");
  EXPECT_EQ(wstr2str(u""), "");
}

void Answer(const PlnChar* args, std::u16string& answer) { answer = std::u16string(u"got ") + args; }
void Huge(const PlnChar*, std::u16string& answer) { answer.assign(kAnswerBufferUnits + 10, u'x'); }
void Throw(const PlnChar*, std::u16string&) { throw std::runtime_error("inside the action"); }

const PluginAction kActions[] = {{"answer", &Answer}, {"huge", &Huge}, {"throw", &Throw}};

std::u16string Perform(const char* key, const char16_t* args, int32_t* bytes_out = nullptr) {
  // Static, so every call shares the same kAnswerBufferUnits buffer.
  static std::vector<PlnChar> buffer(kAnswerBufferUnits);
  // Starts at -1 so a call that never sets the size would be visible.
  int32_t bytes = -1;
  RunProcessMessage(kActions, 3, key, args, buffer.data(), &bytes);
  if (bytes_out) *bytes_out = bytes;
  // Halving turns the byte count into UTF-16 units.
  return std::u16string(buffer.data(), static_cast<size_t>(bytes) / 2);
}

TEST(PluginRuntimeTest, FrameFoldsOnlyAsciiCapitals) {
  int32_t bytes = 0;
  EXPECT_EQ(Perform("ANSWER", u"x", &bytes), u"got x");
  // "got x" is 5 units, 10 bytes.
  EXPECT_EQ(bytes, 10);
  // Non-ASCII bytes after the name match no action, so the answer is 0 bytes.
  EXPECT_EQ(Perform("answer\xC3\x8D", u"x", &bytes), u"");
  EXPECT_EQ(bytes, 0);
  // The answer of kAnswerBufferUnits + 10 units comes back as kMaxAnswerUnits units.
  EXPECT_EQ(Perform("huge", u"").size(), kMaxAnswerUnits);  // cut to what the buffer holds
}

// 20,000 requests with 16 KB paths once wrote 315 MB of log in seconds.
TEST(PluginRuntimeTest, TaggedLinesAreCutAndThinnedOut) {
  testsupport::LogCapture log;
  const std::string path(16 * 1024, 'p');
  for (int i = 0; i < 3000; ++i) LogTagged("getsize.  文件绝对路径：" + path);
  LogActionLine(path.c_str());
  std::string text = log.Contents();
  EXPECT_LT(text.size(), 3000u * 1200u) << "lines were not cut";
  // 16415 is the size of each tagged text: 8 for "getsize.", 2 spaces, seven three-byte characters
  // (21) and 16384 path bytes.
  EXPECT_NE(text.find("...(cut, 16415 bytes)"), std::string::npos) << text.substr(0, 2000);
  // However fast the lines come, at most the budget of each second is written.
  size_t written = 0;
  for (size_t at = text.find("getsize."); at != std::string::npos; at = text.find("getsize.", at + 1)) ++written;
  EXPECT_LT(written, 3000u);
  // Once the next second begins, the first line logged reports how many were dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a new second
  LogTagged("after");
  EXPECT_NE(log.Contents().find(" lines left out (more than 1024 KiB in one second)"), std::string::npos);
}

TEST(PluginRuntimeTest, AnUnknownActionIsAWarningLineAndAnEmptyAnswer) {
  testsupport::LogCapture log;
  const PluginAction actions[] = {{"known", [](const PlnChar*, std::u16string& answer) { answer += u"yes"; }}};
  PlnChar answer[16];
  int32_t bytes = -1;
  EXPECT_EQ(RunProcessMessage(actions, 1, "Known", u"{}", answer, &bytes), 0);
  // "Known" folds to "known"; "yes" is 3 units, 6 bytes.
  EXPECT_EQ(bytes, 6);
  EXPECT_FALSE(log.Contains("unknown action"));
  EXPECT_EQ(RunProcessMessage(actions, 1, "getsiz", u"{}", answer, &bytes), 0);
  EXPECT_EQ(bytes, 0);
  // Both calls return 0; only the answer size and the warning differ.
  EXPECT_TRUE(log.Contains(":WARNING:") && log.Contains("【runtime::PlnOnProcessMessage】unknown action \"getsiz\""))
      << log.Contents();
}

TEST(PluginRuntimeTest, ExceptionInAnActionLeavesTheAnswerEmpty) {
  testsupport::LogCapture log;
  int32_t bytes = -1;
  EXPECT_EQ(Perform("THROW", u"{\"a\":1}", &bytes), u"");
  EXPECT_EQ(bytes, 0);
  EXPECT_TRUE(log.Contains(":INFO:qor_core_plugin(")) << log.Contents();
  // The key appears as given, in capitals, followed by the arguments.
  EXPECT_TRUE(log.Contains("] [V(9/9)]【runtime::PlnOnProcessMessage】执行异常， action->THROW,args->{\"a\":1}\n"))
      << log.Contents();
}

}  // namespace
}  // namespace qor_plugin
