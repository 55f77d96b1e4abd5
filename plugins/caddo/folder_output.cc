// "getpath", "makedirectory" and "output": the folder chooser and copies.
#include <atomic>
#include <string>

#include "base2/text_convert.h"
#include "caddo_actions.h"
#include "caddo_common.h"
#include "common/qor_core_plugin.h"
#include "file_system.h"
#include "file_turns.h"
#include "folder_dialog.h"
#include "protected_files.h"
#include "platform/paths.h"
#include "platform/profile_reader.h"

namespace caddo {
namespace {

constexpr char kNoChoice[] = "-1";

// The host's main window title from ".//shell.ini", as a 50-byte buffer holds it.
std::u16string MainWindowTitle() {
  std::string title = platform::ProfileReader(".//shell.ini").Read("ShellConfig", "AppTitle", "");
  if (title.size() > 49) title.resize(49);
  return StrToWstr(TrimSpaces(title));
}

// One chooser at a time: a page that asks for more while one is open gets
// the answer of a closed chooser instead of a pile of windows and a module
// whose threads all wait on the user.
std::atomic<bool> g_chooser_open{false};

// The chosen folder in narrow system text, ending in a separator; nothing
// when the user closed the chooser, or another is open.
std::optional<std::string> ChooseFolderPath() {
  if (g_chooser_open.exchange(true)) {
    LogTagged(std::string(kActionPrefix) + "a folder chooser is open already; answered as closed");
    return std::nullopt;
  }
  struct Closed {
    ~Closed() { g_chooser_open = false; }
  } closed;
  std::optional<std::u16string> chosen = ChooseFolder(MainWindowTitle());
  if (!chosen) return std::nullopt;
  std::string path = TrimSpaces(wstr2str(*chosen));
  if (path.empty() || path.back() != kSeparator) path += kSeparator;
  return path;
}

// The chooser's answer: a folder ending in a separator, or "-1".
std::string getPath() {
  const std::string line = std::string(kActionPrefix) + "getPath";
  LogTagged(line);
  std::optional<std::string> folder = ChooseFolderPath();
  if (!folder) {
    LogTagged(line + ".->getPath()关闭文件夹对话框");
    return kNoChoice;
  }
  LogTagged(line + ".->选择的地址是：" + Shown(*folder));
  return *folder;
}

// True when a folder name given by the page climbs out of the chosen folder.
bool ClimbsOut(const std::string& name) {
  std::u16string parts = u"/" + StrToWstr(name) + u"/";
  for (char16_t& unit : parts) {
    if (unit == u'\\') unit = u'/';
  }
  return parts.find(u"/../") != std::u16string::npos;
}

// The text after the last slash of either kind.
std::string FileNameOf(const std::string& path) {
  std::u16string wide = StrToWstr(path);
  size_t separator = wide.find_last_of(u"\\/");
  return separator == std::u16string::npos ? path : wstr2str(wide.substr(separator + 1));
}

// The copy into a folder the user chooses: "1", "0", or "-1" without a choice.
// "1" when `target` is now a copy of `source`; what failed goes to the log.
std::string CopyAnswer(const std::string& line, const std::string& source, const std::string& target) {
  // A file given as its own target is already its copy; writing it would
  // put the file at stake for nothing.
  std::string same = ComparablePath(source);
  if (!same.empty() && same == ComparablePath(target)) {
    LogTagged(line + "源文件与目标文件相同，无需复制：" + Shown(target));
    return "1";
  }
  platform::FileError error = CopyFileOver(source, target);
  if (!error) return "1";
  LogTagged(line + "复制失败：" + error.Describe(), true);
  return "0";
}

std::string output(const std::string& source) {
  const std::string line = std::string(kActionPrefix) + "output.->output()";
  LogTagged(line);
  std::optional<std::string> folder = ChooseFolderPath();
  if (!folder) {
    LogTagged(line + "关闭文件夹对话框");
    return kNoChoice;
  }
  std::string name = FileNameOf(source);
  LogTagged(line + "文件名是：" + Shown(name));
  std::string target = *folder + name;
  LogTagged(line + "输出路径是：" + Shown(target));
  if (RefusedAsProtected(target, "output")) return "0";
  FileTurns turns({source, target});
  return CopyAnswer(line, source, target);
}

}  // namespace

std::string output2(const std::string& source, const std::string& target) {
  const std::string line = std::string(kActionPrefix) + "output.->output()";
  LogTagged(line + "2");
  LogTagged(line + "输出路径是：" + Shown(target));
  if (RefusedAsProtected(target, "output")) return "0";
  return CopyAnswer(line, source, target);
}

void GetPathAction(const PlnChar*, std::u16string& answer) {
  LogTagged(std::string(kActionPrefix) + "getpath.");
  answer += StrToWstr(getPath());
}

void MakeDirectoryAction(const PlnChar* args, std::u16string& answer) {
  const std::string line = std::string(kActionPrefix) + "makedirectory.";
  LogTagged(line);
  std::optional<std::string> name = ReadArgsMemberAsSystemText(args, "name");
  if (!name) {
    LogTagged(line + "获取文件夹名称失败");
    answer += u"-3";
    return;
  }
  if (name->empty()) {
    LogTagged(line + " 文件夹名字为空");
    answer += u"-2";
    return;
  }
  LogTagged(line + "  文件夹名称：" + Shown(*name));
  std::string folder = getPath();
  if (folder == kNoChoice) {
    answer += u"-1";
    return;
  }
  if (ClimbsOut(*name)) {
    // The new folder stays inside the one the user chose.
    LogTagged(line + "  创建失败：" + Shown(*name));
    answer += u"0";
    return;
  }
  // A name written for Windows ("a\\b") names nested folders here too.
  std::string path = folder + platform::FromWindowsSeparators(*name);
  bool existed = Exists(path);
  path += kSeparator;
  if (existed) {
    LogTagged(line + "  新文件夹存在 绝对路径：" + Shown(path));
    answer += u"2";
    return;
  }
  LogTagged(line + "  新文件夹不存在 绝对路径：" + Shown(path));
  if (MakeSureDirectoryPathExists(path)) {
    LogTagged(line + "  创建成功：");
    answer += u"1";
  } else {
    LogTagged(line + "  创建失败：");
    answer += u"0";
  }
}

void OutputAction(const PlnChar* args, std::u16string& answer) {
  const std::string line = std::string(kActionPrefix) + "output.";
  LogTagged(line);
  std::optional<std::string> source = ReadArgsMemberAsSystemText(args, "res");
  std::optional<std::string> target = ReadArgsMemberAsSystemText(args, "dis");
  if (!source || !target) {
    LogTagged(line + "获取文件名失败");
    answer += u"获取文件路径或目标路径失败";
    return;
  }
  LogTagged(line + "  文件绝对路径：" + Shown(*source));
  LogTagged(line + "  目标绝对路径：" + Shown(*target));
  if (!Exists(*source)) {
    answer += u"文件不存在";
    return;
  }
  std::string result;
  if (*target == "0") {
    result = output(*source);
    LogTagged(line + "  outpyt()2返回值：" + result);
  } else {
    FileTurns turns({*source, *target});
    result = output2(*source, *target);
    LogTagged(line + "  outpyt()返回值：" + result);
  }
  answer += base2::Utf8ToUtf16(result);
}

}  // namespace caddo
