// "pack" and "unpack": folders into package files and back, through QuickSfs.
#include <sstream>
#include <string>

#include "caddo_actions.h"
#include "caddo_common.h"
#include "shared/companion_library.h"
#include "file_system.h"
#include "file_turns.h"
#include "protected_files.h"

namespace caddo {
namespace {

using OpenFunction = void* (*)(const char* path, int mode);
using FolderFunction = int (*)(void* handle, const char* folder);
using CloseFunction = int (*)(void* handle);

// The number of open, add and close rounds pack runs before it gives up waiting for the package
// file.
constexpr int kPackAttempts = 11;

// QuickSfs with the three exports one direction needs; null after logging why not.
struct QuickSfs {
  // Owns the loaded library, so the three function pointers stay valid for as long as this struct
  // lives.
  std::unique_ptr<platform::NativeLibrary> library;
  OpenFunction open = nullptr;
  FolderFunction folder_work = nullptr;
  CloseFunction close = nullptr;

  static std::optional<QuickSfs> Load(const char* folder_export) {
    QuickSfs sfs;
    std::string why;
    sfs.library = qor_module::LoadCompanionLibrary("QuickSfs", &why);
    if (!sfs.library) {
      LogTagged("QuickSfs.dll 加载失败");
      LogTagged("QuickSfs.dll: " + why);  // the design's line says only that it failed
      return std::nullopt;
    }
    // Open and close are needed in both directions; only the folder export differs, named by the
    // caller.
    sfs.open = reinterpret_cast<OpenFunction>(sfs.library->GetFunction("QSFS_Open"));
    sfs.close = reinterpret_cast<CloseFunction>(sfs.library->GetFunction("QSFS_Close"));
    sfs.folder_work = reinterpret_cast<FolderFunction>(sfs.library->GetFunction(folder_export));
    // Any missing export discards the whole load, so callers never see a partly filled struct.
    if (!sfs.open || !sfs.close || !sfs.folder_work) {
      LogTagged("QuickSfs.dll 方法调用失败");
      return std::nullopt;
    }
    return sfs;
  }
};

// Formats the pointer through the stream, only for the log.
std::string HandleText(void* handle) {
  std::ostringstream text;
  text << handle;
  return text.str();
}

// Runs the packing sequence until the package file exists, at most eleven
// times; the library's codes are only logged.
std::u16string pack(const std::string& package, const std::string& folder) {
  LogTagged("caddo： pack()执行：");
  // The protected-file check comes before loading the library, so a refused package never loads
  // it.
  if (RefusedAsProtected(package, "pack")) return u"压缩方法执行失败";
  std::optional<QuickSfs> sfs = QuickSfs::Load("QSFS_AddAllFiles");
  if (!sfs) return u"压缩方法执行失败";
  LogTagged("压缩文件是：" + Shown(package));
  for (int attempt = 0; attempt < kPackAttempts; ++attempt) {
    // Each attempt opens, works and closes afresh; the loop ends early once the package file
    // exists on disk.
    void* handle = sfs->open(package.c_str(), 2);
    LogTagged("打开文件的handle：" + HandleText(handle));
    int code = sfs->folder_work(handle, folder.c_str());
    LogTagged("压缩文件返回0成功，非0失败：" + std::to_string(code));
    LogTagged("压缩的文件夹是：" + Shown(folder));
    int closing = sfs->close(handle);
    LogTagged("关闭文件返回0成功，非0失败：" + std::to_string(closing));
    if (Exists(package)) {
      LogTagged("生成apf成功");
      break;
    }
    LogTagged("生成apf失败");
  }
  // The same answer is returned whether or not the file appeared; the codes reach only the log.
  return u"压缩方法执行ok";
}

std::u16string unpack(const std::string& package, const std::string& folder) {
  LogTagged("caddo： unpack()执行：");
  // Unpacking can write anywhere below the folder, so the whole folder is checked, not a single
  // file.
  if (RefusedAsHoldingProtected(folder, "unpack")) return u"解压方法执行失败";
  std::optional<QuickSfs> sfs = QuickSfs::Load("QSFS_ExtractAllFiles");
  if (!sfs) return u"解压方法执行失败";
  LogTagged("解压文件是：" + Shown(package));
  LogTagged("解压目的地：" + Shown(folder));
  // The separator is appended because MakeSureDirectoryPathExists makes folders only up to the
  // last separator, so this creates the target folder itself.
  MakeSureDirectoryPathExists(folder + kSeparator);
  void* handle = sfs->open(package.c_str(), 0);
  LogTagged("打开文件的handle：" + HandleText(handle));
  int code = sfs->folder_work(handle, folder.c_str());
  LogTagged("解压文件返回0成功，非0失败：" + std::to_string(code));
  int closing = sfs->close(handle);
  LogTagged("关闭文件返回0成功，非0失败：" + std::to_string(closing));
  // Only the extract call's code decides the answer; the close code is just logged.
  return code == 0 ? u"解压方法执行ok" : u"解压方法执行失败";
}

void RunPackageAction(const char* key, std::u16string (*work)(const std::string&, const std::string&),
                      const PlnChar* args, std::u16string& answer) {
  LogTagged(std::string(kActionPrefix) + key + ".");
  std::optional<std::string> package = ReadArgsMemberAsSystemText(args, "res");
  std::optional<std::string> folder = ReadArgsMemberAsSystemText(args, "dis");
  if (!package || !folder) {
    answer += u"获取参数失败";
    return;
  }
  // Unpacking writes files it cannot name beforehand: the whole folder waits.
  FileTurns turns({*package}, work == &unpack ? std::vector<std::string>{*folder} : std::vector<std::string>{});
  answer += work(*package, *folder);
}

}  // namespace

// Reads "res" as the package and "dis" as the folder to pack.
void PackAction(const PlnChar* args, std::u16string& answer) { RunPackageAction("pack", &pack, args, answer); }

// Reads "res" as the package and "dis" as the folder to unpack into.
void UnpackAction(const PlnChar* args, std::u16string& answer) { RunPackageAction("unpack", &unpack, args, answer); }

}  // namespace caddo
