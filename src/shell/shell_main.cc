#include "shell/shell_main.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adapter/qor_adapter.h"
#include "base2/text_convert.h"
#include "core/qor_core.h"
#include "platform/command_line.h"
#include "platform/instance_counter.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/system_text.h"
#include "shell/crash_handler.h"
#include "shell/main_window.h"
#include "shell/program_language.h"
#include "shell/settings_check.h"
#include "shell/shell.h"
#include "shell/shell_settings.h"
#include "shell/startup_options.h"

namespace shell {
namespace {

void NothingToDo() {}

}  // namespace

int RunShell(void* instance, int show_command) {
  // Asked for the version only: say it, and start nothing.
  if (auto asked = platform::CommandLineArguments();
      asked && std::find(asked->begin() + (asked->empty() ? 0 : 1), asked->end(), u"--version") != asked->end()) {
    std::printf("Qor Shell %s\n", QOR_SHELL_VERSION);
    return 0;
  }
  InstallCrashFilter();
  LockCrashFilter();
  StartLog();
  ReportSettingsProblems();
  const ShellSettings& settings = Settings();
  ChooseProgramTexts(settings.Language());
  UsePerMonitorDpi(settings.PerMonitorDpi());
  std::string exe_dir = platform::ExecutableDir();
  RunUpdateCheck(exe_dir, settings.AutoUpgrade());
  RunTempCleanup(exe_dir, settings.ClearTemp());

  std::optional<std::vector<std::u16string>> arguments = platform::CommandLineArguments();
  if (!arguments) {
    LOG(ERROR) << "【shell::GetCommandLine】Unable to parse command line";
    arguments.emplace();
  }
  // A copy a WebDriver starts runs on its own: handing over to a copy that
  // is already running would leave the session waiting for a browser.
  auto given = [&](const char16_t* name) {
    return std::find(arguments->begin() + (arguments->empty() ? 0 : 1), arguments->end(), std::u16string(name)) !=
           arguments->end();
  };
  // A development run: the reason for a failed call is where its developer looks.
  if (given(Qor::Adapter::kConsoleSwitch)) logging::EchoToStandardError(logging::LOG_WARNING);
  bool automated = given(Qor::Adapter::kAutomationSwitch);
  if (automated) {
    LOG(WARNING) << "【shell::SingleInstance】started for automation: runs beside any other copy";
  } else if (SingleInstanceTest(*arguments, settings.MultiApp()) == 1) {
    return 1;
  }
  std::string options = BuildStartupOptions(*arguments, settings.ShowDevTools());
  struct ReleaseOptionsAtEnd {
    ~ReleaseOptionsAtEnd() { ReleaseStartupOptions(); }
  } release_options;
  Qor::Adapter::Configure({platform::SystemToUtf8(settings.HomePageUrl()), settings.BridgeOrigins(),
                           settings.ShowDevTools(), settings.LogPageErrors() != "0",
                           IsSubProcess(*arguments), automated, given(Qor::Adapter::kConsoleSwitch)});
  if (Qor::Adapter::Initialize(options.c_str(), instance) <= 0) return 1;
  arguments.reset();

  if (Qor::Adapter::AdapterExists()) {
    Qor::Adapter::SetUnInitCompleted(&NothingToDo);
    Qor::Adapter::SetOnNotify(&Qor::Core::HandleRequest);
    Qor::Adapter::SetOnBytes(&Qor::Core::HandleBytesRequest);
  }
  RegisterMainWindowClass(instance);
  // Exit codes read as scripts and service managers read them: 0 for a
  // normal close, 1 when the app could not run here (no window, a refused
  // second copy, a sub-process's end).
  if (!CreateMainWindow(instance, show_command)) return 1;
  Qor::Core::StartCore();
  Qor::Core::SetResponseHook(&Qor::Adapter::DeliverResponse);
  Qor::Core::SetBytesHook(&Qor::Adapter::DeliverBytes);
  PostShellStart();
  platform::RaiseInstanceCount();
  ListenForRestoreRequests();
  RunMainLoop();

  // A browser that could not run is a failed run, not a close.
  bool engine_failed = Qor::Adapter::EngineFailed();
  Qor::Core::StopCore();
  Qor::Adapter::UnInitialize();
  EndRun();
  return engine_failed ? 1 : 0;
}

void EndRun() {
  static bool ended = false;
  if (std::exchange(ended, true)) return;
  EndLog();
  platform::LowerInstanceCount();
  ReleaseStartupOptions();
}

}  // namespace shell
