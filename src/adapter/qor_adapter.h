#ifndef QOR_ADAPTER_QOR_ADAPTER_H_
#define QOR_ADAPTER_QOR_ADAPTER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "common/pln_interface.h"

// The one object through which the shell drives the embedded browser: free
// functions over a process-wide adapter. Initialize and UnInitialize are
// serialised by AdapterLock; SendResponse may be called from any thread; the
// rest run on the main thread.
namespace Qor {
namespace Adapter {

// What the adapter takes from shell.ini; the shell hands it over before
// Initialize (the adapter reads no settings of its own).
struct AdapterSettings {
  std::string home_url;        // UTF-8: the home page's address or file path
  std::string bridge_origins;  // BridgeOrigins, whole
  std::string show_dev_tools;  // ShowDevTools
  bool log_page_errors = true; // LogPageErrors other than "0"
  bool sub_process = false;    // started as an engine helper ("--type=" on the command line)
  bool automation = false;     // started with kAutomationSwitch: a WebDriver may drive the main view
  bool page_console = false;   // started with kConsoleSwitch
};

// The command-line switch that allows WebDriver automation.
constexpr char16_t kAutomationSwitch[] = u"--automation";
// The switch a development run starts with: every message of the pages'
// consoles (log, info, warn, error) goes to standard error and the log.
constexpr char16_t kConsoleSwitch[] = u"--console";
void Configure(const AdapterSettings& settings);

// `args` is handed over, not copied: a page's arguments can be megabytes.
using OnNotifyFunc = void (*)(const char* uid, const char* plugin_key, const char* action_key, std::u16string args);
using UnInitCompletedFunc = void (*)();
// A byte call (qorShell.callBytes) for the core, named `name`; its answer
// comes back through DeliverBytes under that name.
using OnBytesFunc = void (*)(std::string name, std::string plugin_key, std::string action_key,
                             std::vector<uint8_t> bytes);

// 1 in the browser process once the engine is ready; -1 in a sub-process
// (a "--type=" argument), whose work is then over.
int Initialize(const char* startup_options, void* instance);
bool AdapterExists();
// Whether the browser could not run, or its browser process ended.
bool EngineFailed();

// Setting OnNotify also arms the request forwarding.
void SetOnNotify(OnNotifyFunc hook);
void SetUnInitCompleted(UnInitCompletedFunc hook);
void SetOnBytes(OnBytesFunc hook);

// `url` is narrow system text: an address or a file path.
void CreateMainBrowser(void* parent_window, const char* url);
void RunMessageLoop();
int UnInitialize();
void* HostWindow();

// 0 when no adapter exists, 1 otherwise (also when there is no browser to
// send to).
int SendResponse(const char* uid, const PlnChar* text);
// The task core's response hook.
int DeliverResponse(const char* uid, const PlnChar* text);
// The task core's answer to a byte call: bytes, or (not `ok`) why it failed.
// Any thread.
void DeliverBytes(const std::string& name, bool ok, std::vector<uint8_t> answer);
// Where the page's requests go: the OnNotify hook, if set.
void ForwardRequest(std::string uid, std::string plugin_key, std::string action_key, std::u16string args);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_QOR_ADAPTER_H_
