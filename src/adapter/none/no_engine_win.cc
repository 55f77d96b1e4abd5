// A Windows build made without the WebView2 SDK has no browser engine. The
// adapter still exists: the host area shows a short notice, and the loop
// runs until the main window is gone, so the whole window life cycle works.
#include <windows.h>

#include "adapter/browser_engine.h"
#include "adapter/client_handler.h"
#include "adapter/host_window_win.h"

namespace Qor {
namespace Adapter {
namespace {

class NoEngine : public BrowserEngine {
 public:
  // Without a page there are no browsers to report to the handler.
  explicit NoEngine(ClientHandler& handler) : BrowserEngine(handler) {}

  void Start(const EngineSettings&, const std::string&) override {}

  void CreateMainBrowser(void* parent_window, const std::string&) override {
    HostWindowEvents events;
    events.notice = L"This build of the shell carries no browser engine.";
    host_ = CreateHostWindow(static_cast<HWND>(parent_window), std::move(events));
  }

  // Until the main window, and the host area in it, are gone.
  void RunMessageLoop() override {
    MSG message;
    while (IsWindow(host_) && GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  void QuitMessageLoop() override { PostQuitMessage(0); }
  // No browser, so no page to answer and nothing of its life-cycle to do.
  void PostToUiThread(std::function<void()>) override {}
  void DeliverToPage(int, uint64_t, const std::string&, const std::string&) override {}
  void Navigate(int, const std::string&) override {}
  void ReloadAfterCrash(int) override {}
  void DestroyPopup(int) override {}
  void CloseMainView(int) override {}
  void OpenDevTools(int) override {}
  void RunOpenDialog(int, std::function<void(std::optional<std::string>)>) override {}
  void ShowNotice(int, Notice) override {}
  void Shutdown() override {
    if (IsWindow(host_)) DestroyWindow(host_);
    host_ = nullptr;
  }
  void* HostWindow() override { return host_; }

 private:
  HWND host_ = nullptr;
};

}  // namespace

std::unique_ptr<BrowserEngine> CreateBrowserEngine(ClientHandler& handler) {
  return std::make_unique<NoEngine>(handler);
}

}  // namespace Adapter
}  // namespace Qor
