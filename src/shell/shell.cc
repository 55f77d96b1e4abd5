#include "shell/shell.h"

#include <cstdio>
#include <filesystem>

#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "platform/instance_counter.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_launch.h"
#include "platform/system_text.h"
#include "shell/shell_settings.h"
#include "shell/shell_upgrade.h"
#include "shell/shell_utils.h"

namespace shell {
namespace {

constexpr char kBannerRule[] = "=============================================";

void WriteBanner(const char* title) {
  LOG(INFO) << kBannerRule;
  LOG(INFO) << title;
  LOG(INFO) << "==========processID: " << platform::CurrentProcessId() << "====================";
  LOG(INFO) << kBannerRule;
}

}  // namespace

void StartLog(const std::string& exe_dir, const std::tm& date) {
  std::string log = logging::InitLogging(logging::DailyLogFileName(exe_dir, date));
  // Where to look when something goes wrong, for whoever started the program:
  // the daily log beside the program, or debug.log in the current folder
  // when there is no logs/ folder there.
  std::error_code ignored;
  std::string shown = log.empty() ? "nowhere (no file could be opened)"
                      : log == "debug.log"
                          ? std::filesystem::absolute("debug.log", ignored).u8string() + " (no logs/ folder beside the program)"
                          : log;
  std::fprintf(stderr, "Qor Shell: the log is %s\n", shown.c_str());
  logging::SetMinLogLevel(logging::LOG_INFO);
  WriteBanner("==========shell.log starting=================");
  LOG(INFO) << "【shell::StartLog】Qor Shell " << QOR_SHELL_VERSION;
  if (Settings().unreadable_file()) LOG(WARNING) << "【shell::Settings】shell.ini is not text; the defaults apply";
}

void StartLog() { StartLog(platform::ExecutableDir(), platform::LocalTime(std::time(nullptr))); }

void EndLog() {
  WriteBanner("==========shell.log ending===================");
  logging::CloseLogFile();
}

void RunUpdateCheck(const std::string& exe_dir, const std::string& auto_upgrade) {
  if (auto_upgrade != "0" || !platform::ClaimFirstCopy() || platform::InstanceCount() != 0) return;
  std::string upgrade_dir = base2::JoinPath(exe_dir, "upgrade");
  std::string probe = base2::JoinPath(upgrade_dir, std::string("ApplyUpdate") + platform::kExecutableSuffix);
  std::string updater = base2::JoinPath(upgrade_dir, std::string("UPD") + platform::kExecutableSuffix);
  unsigned long code = shellupgrade::WinExecAndWait32_Process(probe);
  if (code == 0) {
    LOG(INFO) << "【shell::upgrade】检测未发现有需要的更新！";
  } else if (code == 1 || code == 2) {
    LOG(INFO) << "【shell::upgrade】检测发现有需要的更新，启动更新程序!";
    unsigned started = platform::StartDetached(updater);
    LOG(INFO) << "【shell::upgrade】启动UPD.exe，返回码：" << started;
  } else {
    LOG(WARNING) << "【shell::upgrade】获取最新版本信息失败，请检查网络连接和配置信息！";
  }
}

void RunTempCleanup(const std::string& exe_dir, const std::string& clear_temp) {
  if (clear_temp != "1" || !platform::ClaimFirstCopy() || platform::InstanceCount() != 0) return;
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path folder = fs::u8path(exe_dir);
  const fs::path temp = folder / "temp";
  // Leftovers of earlier clean-ups that could not finish.
  constexpr char kAside[] = "temp.cleared-";
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().u8string();
    if (name.rfind(kAside, 0) == 0) ShellUtils::GetInstance().DeleteDirectory(platform::Utf8ToSystem(entry.path().u8string()));
  }
  if (!fs::exists(fs::symlink_status(temp, error))) {
    ShellUtils::GetInstance().DeleteDirectory(platform::Utf8ToSystem(temp.u8string()));  // one line says so
    return;
  }
  // Moved aside whole first: a browser of an earlier run that is still
  // closing holds its profile's files open, which makes Windows refuse the
  // move; deleting file by file would leave that profile half gone.
  fs::path aside = folder / (kAside + std::to_string(platform::CurrentProcessId()));
  fs::rename(temp, aside, error);
  if (error) {
    LOG(WARNING) << "【shell::RunTempCleanup】the temp folder is in use (a browser of an earlier run may still be "
                    "closing): kept whole, "
                 << error.message();
    return;
  }
  ShellUtils::GetInstance().DeleteDirectory(platform::Utf8ToSystem(aside.u8string()));
}

}  // namespace shell
