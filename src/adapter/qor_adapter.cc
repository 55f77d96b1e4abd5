/*
 * Keeps one process-wide adapter that owns the engine and its client handler. Initialize builds it
 * under AdapterLock from the settings Configure stored, starts the engine and only then publishes
 * it through the atomic g_adapter; the other entry points load that pointer and do nothing without
 * it. Hooks for requests and byte calls sit in their own atomics, so the forwarders read whatever
 * is current. Answers from any thread count themselves in g_responses_in_flight, which lets
 * UnInitialize unpublish the adapter, wait for those still inside, and only then free it.
 */
#include "adapter/qor_adapter.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "adapter/browser_engine.h"
#include "adapter/client_handler.h"
#include "base2/text_convert.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/system_text.h"

namespace Qor {
namespace Adapter {
namespace {

struct QorAdapter {
  UnInitCompletedFunc UnInitCompleted = nullptr;
  RequestForwarderFunc RequestForwarder = nullptr;
  std::unique_ptr<ClientHandler> handler;
  std::unique_ptr<BrowserEngine> engine;
};

std::mutex& AdapterLock() {
  // Allocated once and never destroyed, so it stays usable while statics are torn down at exit.
  static auto* lock = new std::mutex;
  return *lock;
}

AdapterSettings& Configured() {
  static auto* settings = new AdapterSettings;
  return *settings;
}

// The policy's problems and breadth, once, at start.
void LogPolicy(const OriginPolicy& policy) {
  for (const std::string& problem : policy.problems()) {
    LOG(ERROR) << "【QorAdapter::Initialize】BridgeOrigins: " << problem;
    std::fprintf(stderr, "Qor Shell: BridgeOrigins: %s\n", problem.c_str());
  }
  if (policy.everyone()) {
    LOG(WARNING) << "【QorAdapter::Initialize】BridgeOrigins=*: every page of every origin may call every module";
  } else {
    LOG(INFO) << "【QorAdapter::Initialize】pages that get the bridge: " << policy.Describe();
  }
}

// Written under AdapterLock; read by SendResponse from any thread.
std::atomic<QorAdapter*> g_adapter{nullptr};
// SendResponse calls inside the adapter: UnInitialize waits for them.
std::atomic<int> g_responses_in_flight{0};
std::atomic<OnNotifyFunc> g_on_notify{nullptr};
std::atomic<OnBytesFunc> g_on_bytes{nullptr};

// The hook is read at each call; after UnInitialize clears it, byte calls are dropped.
void ForwardBytes(std::string name, std::string plugin_key, std::string action_key, std::vector<uint8_t> bytes) {
  if (OnBytesFunc hook = g_on_bytes.load()) {
    hook(std::move(name), std::move(plugin_key), std::move(action_key), std::move(bytes));
  }
}


}  // namespace

void Configure(const AdapterSettings& settings) {
  std::lock_guard<std::mutex> hold(AdapterLock());
  Configured() = settings;
}

int Initialize(const char* startup_options, void*) {
  std::lock_guard<std::mutex> hold(AdapterLock());
  if (g_adapter.load()) return 1;  // a second call finds the adapter made
  // The engine starts helper processes of its own, never this executable:
  // a process started as a sub-process has nothing left to do.
  if (Configured().sub_process) return -1;
  auto* adapter = new QorAdapter;
  std::string exe_dir = platform::ExecutableDir();
  // The engine's defaults for this folder come first, and the shell's settings are laid over them.
  EngineSettings settings = SettingsFor(exe_dir);
  const AdapterSettings& configured = Configured();
  settings.bridge_origins = configured.bridge_origins;
  settings.home_url = configured.home_url;
  settings.log_page_errors = configured.log_page_errors;
  settings.automation = configured.automation;
  settings.page_console = configured.page_console;
  if (settings.automation) {
    LOG(WARNING) << "【QorAdapter::Initialize】automation allowed: a WebDriver may drive the page, and the engine serves "
                    "it on a loopback port any local account can reach";
    // Its cookies, storage and cache apart from those of a copy the user runs.
    settings.cache_dir += "-automation";
  }
  OriginPolicy policy(settings.bridge_origins, settings.home_url);
  LogPolicy(policy);
  // The policy is logged before it is moved into the handler, which keeps it from here on.
  adapter->handler = std::make_unique<ClientHandler>(exe_dir, configured.show_dev_tools, std::move(policy));
  adapter->engine = CreateBrowserEngine(*adapter->handler);
  adapter->engine->Start(settings, startup_options ? startup_options : "");
  // Published only after Start, so AdapterExists and SendResponse never see a half-made adapter.
  g_adapter.store(adapter);
  return 1;
}

bool AdapterExists() { return g_adapter.load() != nullptr; }

bool EngineFailed() {
  QorAdapter* adapter = g_adapter.load();
  return adapter && adapter->engine && adapter->engine->failed();
}

void SetOnNotify(OnNotifyFunc hook) {
  g_on_notify.store(hook);
  if (QorAdapter* adapter = g_adapter.load()) {
    // Only an existing adapter gets the forwarder: a hook set before Initialize is stored, but
    // requests reach it only once this is called again.
    adapter->RequestForwarder = &ForwardRequest;
    adapter->handler->SetRequestForwarder(adapter->RequestForwarder);
  }
}

void SetOnBytes(OnBytesFunc hook) {
  g_on_bytes.store(hook);
  if (QorAdapter* adapter = g_adapter.load()) adapter->handler->SetBytesForwarder(&ForwardBytes);
}

void SetUnInitCompleted(UnInitCompletedFunc hook) {
  // Before Initialize the hook is dropped, not kept for later.
  if (QorAdapter* adapter = g_adapter.load()) adapter->UnInitCompleted = hook;
}

void CreateMainBrowser(void* parent_window, const char* url) {
  QorAdapter* adapter = g_adapter.load();
  if (!adapter) return;
  // A null url becomes an empty one; the engine takes UTF-8.
  adapter->engine->CreateMainBrowser(parent_window, platform::SystemToUtf8(url ? url : ""));
  LOG(INFO) << "【QorAdapter::CreateMainBrowser】已创建浏览器主窗口!";
}

void RunMessageLoop() {
  QorAdapter* adapter = g_adapter.load();
  if (!adapter) return;
  LOG(INFO) << "【QorAdapter::RunMessageLoop】开启CefMessageLoop.";
  adapter->engine->RunMessageLoop();
}

int UnInitialize() {
  std::lock_guard<std::mutex> hold(AdapterLock());
  QorAdapter* adapter = g_adapter.load();
  if (!adapter) return 1;
  // Hooks are cleared first, so nothing reaches the shell while browsers close.
  g_on_notify.store(nullptr);
  g_on_bytes.store(nullptr);
  adapter->engine->CloseBrowsers();
  adapter->engine->Shutdown();
  if (adapter->UnInitCompleted) adapter->UnInitCompleted();
  LOG(INFO) << "QorAdapter.UnInitialize 执行了.";
  g_adapter.store(nullptr);
  // A pool thread's answer that found the adapter before it went is let
  // through first; later ones find none.
  while (g_responses_in_flight.load() > 0) std::this_thread::yield();
  // The engine was made from the handler, so it is destroyed first.
  adapter->engine.reset();
  adapter->handler.reset();
  delete adapter;
  return 1;
}

void* HostWindow() {
  QorAdapter* adapter = g_adapter.load();
  return adapter ? adapter->engine->HostWindow() : nullptr;
}

int SendResponse(const char* uid, const PlnChar* text) {
  // Counting before loading the pointer is what makes UnInitialize's wait hold: a caller that
  // still sees the adapter is already counted when g_adapter is cleared.
  ++g_responses_in_flight;
  QorAdapter* adapter = g_adapter.load();
  if (adapter) adapter->engine->SendResponse(uid ? uid : "", base2::Utf16View(text));
  --g_responses_in_flight;
  return adapter ? 1 : 0;
}

int DeliverResponse(const char* uid, const PlnChar* text) { return SendResponse(uid, text); }

void DeliverBytes(const std::string& name, bool ok, std::vector<uint8_t> answer) {
  // Counted like SendResponse, so UnInitialize waits for it too.
  ++g_responses_in_flight;
  if (QorAdapter* adapter = g_adapter.load()) adapter->engine->SendBytesAnswer(name, ok, std::move(answer));
  --g_responses_in_flight;
}

void ForwardRequest(std::string uid, std::string plugin_key, std::string action_key, std::u16string args) {
  // The text pointers live only for the hook call; a hook that keeps them must copy them.
  if (OnNotifyFunc hook = g_on_notify.load()) hook(uid.c_str(), plugin_key.c_str(), action_key.c_str(), std::move(args));
}

}  // namespace Adapter
}  // namespace Qor
