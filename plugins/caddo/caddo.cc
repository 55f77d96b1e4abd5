// The file tool: sizes, hiding, picture sizes, folders, copies, packages and
// encryption for the page.
#include <string>

#include "base2/text_convert.h"
#include "caddo_actions.h"
#include "caddo_common.h"
#include "common/qor_core_plugin.h"
#include "file_system.h"
#include "protected_files.h"
#include "vistel/picture_size.h"

namespace qor_plugin {
const char kModuleName[] = "caddo";
const char kVersionTag[] = "[V(1/16)]";
}  // namespace qor_plugin

namespace caddo {
namespace {

// Ignores its arguments; it only logs and answers a fixed text, as Destroy does.
void Init(const PlnChar*, std::u16string& answer) {
  LogTagged(std::string(kActionPrefix) + "init.");
  answer += u"init ok.";
}

void Destroy(const PlnChar*, std::u16string& answer) {
  LogTagged(std::string(kActionPrefix) + "destroy.");
  answer += u"destroy ok.";
}

// The size in KiB; lengths past 2 GiB are read whole (a 3 GiB file is 3145728).
void GetSize(const PlnChar* args, std::u16string& answer) {
  const std::string line = std::string(kActionPrefix) + "getsize.";
  LogTagged(line);
  std::optional<std::string> path = ReadArgsMemberAsSystemText(args, "res");
  if (!path) {
    LogTagged(line + "获取文件名失败");
    answer += u"获取文件路径失败";
    return;
  }
  LogTagged(line + "  文件绝对路径：" + Shown(*path));
  // Checked before the length is read, so a missing file gets its own answer rather than the
  // read-failure answer.
  if (!Exists(*path)) {
    answer += u"文件不存在";
    return;
  }
  int64_t length = 0;
  if (!FileLength(*path, &length)) {
    LogTagged(line + "  文件读取失败");
    answer += u"文件读取失败";
    return;
  }
  // Integer division rounds down: a 1023-byte file answers "0" and a 1536-byte file answers "1".
  std::string kib = std::to_string(length / 1024);
  LogTagged(line + "  文件大小：" + kib + "kb");
  answer += base2::Utf8ToUtf16(kib);
}

void Hide(const PlnChar* args, std::u16string& answer) {
  const std::string line = std::string(kActionPrefix) + "hide.";
  LogTagged(line);
  std::optional<std::string> path = ReadArgsMemberAsSystemText(args, "res");
  if (!path) {
    LogTagged(line + "获取文件或目录失败");
    answer += u"获取文件或目录失败";
    return;
  }
  LogTagged(line + "  绝对路径：" + Shown(*path));
  // A line break would list other names in a folder's ".hidden".
  if (path->find_first_of("\r\n") != std::string::npos) {
    LogTagged(line + "  refused: the name holds a line break");
    answer += u"0";
    return;
  }
  if (!Exists(*path)) {
    LogTagged(line + "  文件不存在");
    answer += u"文件不存在";
    return;
  }
  // Checked only after the file is known to exist, so a missing file still answers "文件不存在".
  if (RefusedAsProtected(*path, "hide")) {
    answer += u"0";
    return;
  }
  bool hidden = HideFromUser(*path);
  LogTagged(line + (hidden ? "  成功" : "  失败"));
  answer += hidden ? u"1" : u"0";
}

void GetWidthHeight(const PlnChar* args, std::u16string& answer) {
  LogTagged(std::string(kActionPrefix) + "getwh.");
  // A missing "res" becomes an empty path, which is left to the Exists check.
  std::string path = ReadArgsMemberAsSystemText(args, "res").value_or("");
  if (!Exists(path)) {
    answer += u"文件不存在";
    return;
  }
  int width = 0;
  int height = 0;
  int result = GetPicWidthHeight(path.c_str(), &width, &height);
  // A nonzero result is passed to PictureSizeFailureText, which gives the answer its text; the
  // width and height are used only on success.
  answer += result == 0 ? PictureSizeText(width, height, Sign::kUnsigned) : PictureSizeFailureText(result);
}

// In the order the keys are compared.
const qor_plugin::PluginAction kActions[] = {
    {"init", &Init},
    {"destroy", &Destroy},
    {"extract", &ExtractAction},
    {"pack", &PackAction},
    {"unpack", &UnpackAction},
    {"getwh", &GetWidthHeight},
    {"jiami", &EncryptAction},
    {"output", &OutputAction},
    {"getsize", &GetSize},
    {"hide", &Hide},
    {"makedirectory", &MakeDirectoryAction},
    {"getpath", &GetPathAction},
};

}  // namespace
}  // namespace caddo

// The action table is handed to the macro that defines the module's message handler.
QOR_PLUGIN_DEFINE_PROCESS_MESSAGE(caddo::kActions)
