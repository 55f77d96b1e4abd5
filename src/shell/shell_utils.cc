#include "shell/shell_utils.h"

#include "base2/text_convert.h"
#include "platform/folder_ops.h"
#include "platform/logging.h"
#include "platform/system_text.h"

namespace shell {

int DeleteDirectory(const std::string& path) {
  // The folder may itself be a link: it goes as a link, and what it points
  // to, which is not ours, stays.
  std::optional<std::vector<platform::FolderEntry>> entries;
  if (!platform::IsFolderLink(path)) entries = platform::ListFolder(path);
  if (entries) {
    for (const platform::FolderEntry& entry : *entries) {
      std::string entry_path = path + "//" + entry.name;
      if (entry.is_folder_link) {
        platform::RemoveFolder(entry_path);
      } else if (platform::IsListableFolder(entry_path)) {
        DeleteDirectory(entry_path);
      } else {
        platform::DeleteFileAt(entry_path);
      }
    }
  }
  platform::FileError error = platform::RemoveFolder(path);
  if (!error) return 1;
  LOG(ERROR) << "【shell::DeleteDirectory】异常，目录：" << platform::SystemToUtf8(path);
  LOG(ERROR) << "【shell::DeleteDirectory】" << platform::SystemToUtf8(error.Describe());
  return 0;
}

ShellUtils& ShellUtils::GetInstance() {
  static ShellUtils* instance = new ShellUtils;
  return *instance;
}

}  // namespace shell
