/*
 * Drives the setting module through ModuleTest::Ask with JSON arguments and compares whole UTF-16
 * answers. The tests cover action names and argument errors, recording checks judged by the
 * audio-check library against a corpus beside the executable, and failures to load that library in
 * separate program copies. They also cover the display report, the mode list and the Screen key
 * that setmetrics writes into the shell.ini beside the program.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base2/json_util.h"
#include "base2/text_convert.h"
#include "module_test_support.h"
#include "platform/paths.h"
#include "platform/profile_reader.h"
#include "platform/system_text.h"
#include "support/response_collector.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace moduletest;
using testsupport::ResponseCollector;

// Serialises the members to JSON and converts the text to UTF-16 for the module.
std::u16string Args(const base2::Json& members) { return base2::Utf8ToUtf16(base2::WriteJson(members)); }

class SettingTest : public ModuleTest {
 protected:
  static std::u16string Ask(const std::string& action, const base2::Json& members) {
    return ModuleTest::Ask("setting", action, Args(members));
  }
  // Every text that arrived for `uid`, first answers and pushes alike.
  static std::vector<std::u16string> ReceivedFor(const std::string& uid) {
    std::vector<std::u16string> texts;
    for (const auto& [from, text] : ResponseCollector::Get().Snapshot()) {
      if (from == uid) texts.push_back(text);
    }
    return texts;
  }
};

// Action names fold case ("INIT"). A missing param2 gives an empty answer. A "res" that is not a
// string counts as no path. Extensions are compared case-sensitively, so "a.WAV" is refused on
// format even though it exists.
TEST_F(SettingTest, ActionsAndArguments) {
  testsupport::WriteFile(ProgramShellIni(), "[ShellConfig]\r\nAppTitle=x\r\n");
  Write("a.WAV", "RIFF");
  Write("abc", "RIFF");
  struct Case {
    std::string key;
    base2::Json members;
    std::u16string answer;
  } cases[] = {
      {"hello", base2::Json::object(), u"world."},
      {"INIT", base2::Json::object(), u"init ok."},
      {"destroy", base2::Json::object(), u"destroy ok."},
      {"unknown", base2::Json::object(), u""},
      {"setmetrics", {{"param1", "800"}}, u""},
      {"test", base2::Json::object(), u"未获得文件路径，测试失败"},
      {"test", {{"res", 5}}, u"未获得文件路径，测试失败"},
      {"test", {{"res", dir_.Child("missing.wav")}}, u"文件不存在"},
      {"test", {{"res", dir_.Child("a.WAV")}}, u"文件格式不对"},
      {"test", {{"res", "abc"}}, u"文件格式不对"},  // shorter than ".wav"
      {"globlecheck", base2::Json::object(), u"获取flag参数失败"},
      {"globlecheck", {{"flag", "0"}}, u"0"},  // no watch: at once
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.key, c.members), c.answer) << c.key << " " << base2::WriteJson(c.members);
  // None of these calls rewrote shell.ini, including the setmetrics call that lacked param2.
  EXPECT_EQ(testsupport::ReadFile(ProgramShellIni()), "[ShellConfig]\r\nAppTitle=x\r\n");
}

TEST_F(SettingTest, RecordingsAreJudgedByTheLibrary) {
  // The corpus folder sits beside the test executable, not in the current folder.
  const std::string corpus = platform::ExecutableDir() + "/audio_corpus/";
  struct Case {
    const char* file;
    std::u16string answer;
  } cases[] = {
      {"normal_english.wav", u"resCode:0,msg:正常"},
      {"no_input_silence.wav", u"resCode:28689,msg:没有输入，请检测录音设备是否连接正常"},
      {"too_short_word.wav", u"resCode:28674,msg:语音长度过短"},
      {"clipping.wav", u"resCode:28690,msg:截幅"},
      {"low_snr_8db.wav", u"resCode:28680,msg:信噪比低"},
      {"low_snr_sentence_in_noise_8db.wav", u"resCode:28680,msg:信噪比低"},
      {"severe_snr_sentence_in_noise_0db.wav", u"resCode:28679,msg:严重信噪比低"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask("test", {{"res", corpus + c.file}}), c.answer) << c.file;
  // A file the library cannot read is a code outside the table.
  EXPECT_EQ(Ask("test", {{"res", Write("录音.wav", "not a recording")}}), u"resCode:-2,msg:未定义的问题");
}

#ifdef _WIN32
const char kCheckAudio[] = "check_audio.dll";
const char kStandIn[] = "standins/never/QuickSfs.dll";
#else
const char kCheckAudio[] = "libcheck_audio.so";
const char kStandIn[] = "standins/never/libQuickSfs.so";
#endif

TEST_F(SettingTest, MissingOrIncompleteRecordingLibrary) {
  std::string wav = Write("x.wav", "RIFF");
  std::string args = base2::WriteJson({{"res", wav}});
  // A copy of the program with no extra files has no audio-check library to load.
  EXPECT_EQ(ProgramCopy("setting", {}).Ask("test", args), u"dll加载失败");
  // A library of that name without the export.
  EXPECT_EQ(ProgramCopy("setting", {{kStandIn, kCheckAudio}}).Ask("test", args), u"dll方法调用失败");
}

TEST_F(SettingTest, DisplayReportsAndTheScreenKey) {
  std::string report = base2::Utf16ToUtf8(Ask("findsetting", base2::Json::object()));
  // rfind at position 0 returns 0 only when the report starts with the drive count.
  EXPECT_EQ(report.rfind("逻辑磁盘数量:", 0), 0u) << report;
  size_t at = report.find("\r\n当前屏幕分辨率为:");
  ASSERT_NE(at, std::string::npos) << report;
  std::string current = report.substr(at + std::string("\r\n当前屏幕分辨率为:").size());
  std::string modes = base2::Utf16ToUtf8(Ask("getmetrics", base2::Json::object()));
  EXPECT_EQ(modes.rfind("显示器支持的分辨率有：\r\n", 0), 0u) << modes;
  // The current size must appear as a line of its own in the mode list.
  EXPECT_NE(modes.find("\r\n" + current + "\r\n"), std::string::npos) << modes;

  // A refused size is answered as a change all the same; the key keeps the size before.
  testsupport::WriteFile(ProgramShellIni(), platform::Utf8ToSystem("; settings\r\n[ShellConfig]\r\nAppTitle=学习\r\n\r\n[Other]\r\nScreen=keep\r\n"));
  // Non-numeric sizes are echoed back as given, and the answer still reports success.
  EXPECT_EQ(Ask("setmetrics", {{"param1", "12x"}, {"param2", "abc"}}), u"设置分辨率12x*abc成功");
  platform::ProfileReader ini(ProgramShellIni());
  EXPECT_EQ(ini.Read("ShellConfig", "Screen", ""), current);
  EXPECT_EQ(ini.Read("ShellConfig", "AppTitle", ""), platform::Utf8ToSystem("学习"));
  EXPECT_EQ(ini.Read("Other", "Screen", ""), "keep");
}

}  // namespace
