// Windows (under Wine): drive mappings of each kind, made by the
// wine_drives fixture, the display Wine gives, sound devices, and the
// headset, which Wine's device list never holds.
#include <windows.h>
// After windows.h:
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "base2/json_util.h"
#include "base2/text_convert.h"
#include "module_test_support.h"
#include "support/response_collector.h"

namespace {

using namespace moduletest;
using testsupport::ResponseCollector;

class SettingWinTest : public ModuleTest {
 protected:
  static std::string Ask(const std::string& action, const base2::Json& members) {
    return base2::Utf16ToUtf8(
        ModuleTest::Ask("setting", action, base2::Utf8ToUtf16(base2::WriteJson(members))));
  }
};

TEST_F(SettingWinTest, DriveReportOfWineDriveMappings) {
  std::string answer = Ask("findsetting", base2::Json::object());
  int drives = 0;
  for (DWORD bits = GetLogicalDrives(); bits; bits >>= 1) drives += bits & 1;
  EXPECT_EQ(answer.rfind("逻辑磁盘数量:" + std::to_string(drives) + "\r\n", 0), 0u) << answer;
  const std::string size = R"(总大小:[0-9.e+]+ MB\r\n剩余:[0-9]+\.[0-9] MB\r\n)";
  EXPECT_TRUE(std::regex_search(answer, std::regex(R"(C:\\硬盘)" + size))) << answer;
  EXPECT_TRUE(std::regex_search(answer, std::regex(R"(M:\\可移动式磁盘)" + size))) << answer;
  EXPECT_NE(answer.find("N:\\光驱 设备未准备好\r\n"), std::string::npos) << answer;
  EXPECT_TRUE(std::regex_search(answer, std::regex(R"(O:\\网络磁盘)" + size))) << answer;
}

std::string ScreenSize() {
  return std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "*" + std::to_string(GetSystemMetrics(SM_CYSCREEN));
}

// The xvfb_modes fixture has added 1024x768 (at two rates) and 800x600.
TEST_F(SettingWinTest, ModeListAndARealChange) {
  const std::string before = ScreenSize();
  std::string modes = Ask("getmetrics", base2::Json::object());
  // In the order Wine reports them, each size once.
  EXPECT_EQ(modes.rfind("显示器支持的分辨率有：\r\n", 0), 0u) << modes;
  for (const std::string& size : {before, std::string("1024*768"), std::string("800*600")}) {
    EXPECT_EQ(CountOf(modes, "\n" + size + "\r\n"), 1u) << modes;
  }
  testsupport::WriteFile(ProgramShellIni(), "[ShellConfig]\r\nScreen=old\r\n");
  EXPECT_EQ(Ask("setmetrics", {{"param1", "800"}, {"param2", "600"}}), "设置分辨率800*600成功");
  EXPECT_NE(testsupport::ReadFile(ProgramShellIni()).find("Screen=" + before), std::string::npos);
  EXPECT_EQ(ScreenSize(), "800*600");
  Ask("setmetrics", {{"param1", before.substr(0, before.find('*'))}, {"param2", before.substr(before.find('*') + 1)}});
  EXPECT_EQ(ScreenSize(), before);
}

TEST_F(SettingWinTest, NoHeadsetAndAWatchThatSaysSo) {
  EXPECT_EQ(Ask("checkmedia", base2::Json::object()), "设备：0#未找到耳麦设备");
  // A later "init" replaces the uid (a reloaded page); one past the cap is not kept.
  EXPECT_EQ(Ask("init", {{"recieve_callback_id", "old"}}), "init ok.");
  EXPECT_EQ(Ask("init", {{"recieve_callback_id", "watch"}}), "init ok.");
  EXPECT_EQ(Ask("init", {{"recieve_callback_id", std::string(1 << 20, 'x')}}), "init ok.");
  EXPECT_EQ(Ask("globlecheck", {{"flag", "1"}}), "1");
  EXPECT_EQ(ResponseCollector::Get().WaitFor("watch"), u"0");
  EXPECT_EQ(Ask("globlecheck", {{"flag", "0"}}), "0");
}

// Wine's sound driver reads ALSA's configuration under the Unix home of the
// Wine process: the setting_wave_* runs of this test give it a home without
// devices and one with a null device, and say what to expect.
TEST_F(SettingWinTest, WaveCountsFollowTheAlsaConfiguration) {
  const char* expected = std::getenv("QOR_EXPECT_WAVE_DEVICES");
  if (!expected) GTEST_SKIP() << "run by setting_wave_none and setting_wave_null";
  EXPECT_EQ(Ask("checkmedia", base2::Json::object()).substr(0, std::string("设备：0#").size()),
            std::string("设备：") + expected + "#");
}

}  // namespace
