// The setting tool: drives, the display and its modes, sound devices, the
// headset and its watch, and the recording check.
#include <cstdlib>
#include <string>

#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "common/qor_core_plugin.h"
#include "drive_report.h"
#include "headset_watch.h"
#include "machine.h"
#include "platform/paths.h"
#include "platform/profile_writer.h"
#include "platform/system_text.h"
#include "wav_check.h"

namespace qor_plugin {
// The plugin's name and the tag put before its log lines.
const char kModuleName[] = "setting";
const char kVersionTag[] = "[V(1/15)]";
}  // namespace qor_plugin

namespace setting {
namespace {

// Example: {1920, 1080} gives "1920*1080".
std::u16string ResolutionText(const Resolution& size) {
  return base2::Utf8ToUtf16(std::to_string(size.first) + "*" + std::to_string(size.second));
}

using qor_plugin::LogTagged;
using qor_plugin::ReadArgsMemberAsSystemText;

void Init(const PlnChar* args, std::u16string& answer) {
  qor_plugin::LogActionLine("init");
  // Without "recieve_callback_id" the uid from before stays; the answer is "init ok." either way.
  if (std::optional<std::string> uid = qor_plugin::ReadArgsMember(args, "recieve_callback_id")) {
    SetCallbackUid(*uid);
  }
  answer += u"init ok.";
}

void Hello(const PlnChar*, std::u16string& answer) {
  qor_plugin::LogActionLine("hello");
  answer += u"world.";
}

void Destroy(const PlnChar*, std::u16string& answer) {
  LogTagged("【setting::PlnOnProcessMessage】destroy.\n");
  answer += u"destroy ok.";
}

void FindSetting(const PlnChar*, std::u16string& answer) {
  qor_plugin::LogActionLine("findsetting");
  // The drive report, then the current screen size, for example "...\r\n当前屏幕分辨率为:1920*1080".
  answer += StrToWstr(DriveReport(ListDrives())) + u"\r\n当前屏幕分辨率为:" + ResolutionText(CurrentResolution());
}

void SetMetrics(const PlnChar* args, std::u16string& answer) {
  LogTagged("【setting::setmetrics】开始.");
  std::optional<std::string> width = ReadArgsMemberAsSystemText(args, "param1");
  std::optional<std::string> height = ReadArgsMemberAsSystemText(args, "param2");
  // Without both sizes nothing is changed and the answer gets nothing added.
  if (!width || !height) return;
  std::u16string before = ResolutionText(CurrentResolution());
  LogTagged("【setting::setmetrics】初始分辨率为：" + base2::Utf16ToUtf8(before));
  // The program's own settings, wherever it was started from.
  bool written = platform::SetProfileValue(base2::JoinPath(platform::ExecutableDir(), "shell.ini"), "ShellConfig",
                                           "Screen", base2::Utf16ToUtf8(before));
  LogTagged(written ? "【setting::setmetrics】初始分辨率写入文件成功" : "【setting::setmetrics】初始分辨率写入文件失败");
  // atoi gives 0 for text that is not a number. The success answer that follows is given whether
  // or not the change took.
  ChangeResolution(std::atoi(width->c_str()), std::atoi(height->c_str()));
  answer += u"设置分辨率" + StrToWstr(*width) + u"*" + StrToWstr(*height) + u"成功";
}

void Test(const PlnChar* args, std::u16string& answer) {
  std::optional<std::string> path = ReadArgsMemberAsSystemText(args, "res");
  if (!path) {
    answer += u"未获得文件路径，测试失败";
    return;
  }
  LogTagged("wav文件路径：" + platform::SystemToUtf8(*path));
  // Existence is checked before the extension, so a missing file answers "文件不存在" even when it is
  // not a .wav.
  if (!PathExists(*path)) {
    answer += u"文件不存在";
    return;
  }
  // A path too short to end in ".wav" is not a recording either.
  bool wav = path->size() >= 4 && path->compare(path->size() - 4, 4, ".wav") == 0;
  answer += wav ? WavCheck(*path) : u"文件格式不对";
}

void GetMetrics(const PlnChar*, std::u16string& answer) {
  answer += u"显示器支持的分辨率有：\r\n";
  // One "width*height" line per distinct size, in the order the display reports them.
  for (const Resolution& size : DisplayModes()) answer += ResolutionText(size) + u"\r\n";
}

void CheckMedia(const PlnChar*, std::u16string& answer) {
  std::pair<int, int> counts = WaveDeviceCounts();
  LogTagged("【setting::setmetrics】checkmedia  waveIn:" + std::to_string(counts.first) +
      "  waveOut:" + std::to_string(counts.second));
  // "1" when any wave-in or wave-out device exists, then "#" and the headset report. FindHeadset
  // also updates the state the watch compares against.
  std::u16string text = u"设备：" + std::u16string(counts.first || counts.second ? u"1" : u"0") + u"#" +
                        StrToWstr(FindHeadset());
  LogTagged("【setting::setmetrics】checkmedia  " + platform::SystemToUtf8(wstr2str(text)));
  answer += text;
}

void GlobleCheck(const PlnChar* args, std::u16string& answer) {
  LogTagged("【setting::PlnOnProcessMessage】globlecheck 执行\n");
  // Any flag other than "1" stops the watch.
  std::optional<std::string> flag = ReadArgsMemberAsSystemText(args, "flag");
  if (!flag) {
    LogTagged("【setting::PlnOnProcessMessage】globlecheck 获取flag参数失败");
    answer += u"获取flag参数失败";
    return;
  }
  answer += GlobalCheck(*flag);
}

// Action names the page sends, mapped to their handlers; "globlecheck" and "recieve_callback_id"
// are spelled as the page sends them.
const qor_plugin::PluginAction kActions[] = {
    {"init", &Init},
    {"hello", &Hello},
    {"destroy", &Destroy},
    {"findsetting", &FindSetting},
    {"setmetrics", &SetMetrics},
    {"test", &Test},
    {"getmetrics", &GetMetrics},
    {"checkmedia", &CheckMedia},
    {"globlecheck", &GlobleCheck},
};

}  // namespace
}  // namespace setting

QOR_PLUGIN_DEFINE_PROCESS_MESSAGE(setting::kActions)
