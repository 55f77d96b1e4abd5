#ifndef QOR_ADAPTER_BROWSER_ENGINE_H_
#define QOR_ADAPTER_BROWSER_ENGINE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "adapter/client_decisions.h"

namespace Qor {
namespace Adapter {

class ClientHandler;

// One binding per browser engine (WebKitGTK on Linux; none yet on Windows)
// behind the engine-neutral adapter. The books (which answer goes where) are
// kept here once; a binding supplies the primitives. Main thread, except
// SendResponse.
class BrowserEngine {
 public:
  explicit BrowserEngine(ClientHandler& handler) : handler_(handler) {}
  virtual ~BrowserEngine() = default;

  // Starts the engine in the browser process.
  virtual void Start(const EngineSettings& settings, const std::string& startup_options) = 0;
  // Creates the host area in `parent_window` (the main window) and the main
  // browser in it, loading `url` (UTF-8: an address or a file path).
  virtual void CreateMainBrowser(void* parent_window, const std::string& url) = 0;
  // Runs until QuitMessageLoop (the last browser has closed).
  virtual void RunMessageLoop() = 0;
  virtual void QuitMessageLoop() = 0;
  // Any thread. The answer is handed to the UI thread and goes to the
  // document that asked; a module's own message (a uid no request of ours
  // carries) to the main browser's page. Dropped when they are gone.
  void SendResponse(const std::string& uid, std::u16string_view text);
  // Pop-ups are closed forced, the main browser not forced.
  virtual void CloseBrowsers() = 0;
  // After CloseBrowsers, before the adapter goes; nothing by default.
  virtual void Shutdown() {}
  // The host area inside the main window (HostWindow), or null.
  virtual void* HostWindow() = 0;

 protected:
  // Runs `task` on the UI thread, soon and in the order posted; from any thread.
  virtual void PostToUiThread(std::function<void()> task) = 0;
  // UI thread: "Response" with `text` for `uid` to `document` of `browser`
  // (document 0: a module's own message, for whichever document registered
  // the uid); nothing when the browser is gone.
  virtual void DeliverToPage(int browser, uint64_t document, const std::string& uid, const std::string& text) = 0;

 private:
  ClientHandler& handler_;
};

// This platform's engine, reporting browsers and page messages to `handler`.
std::unique_ptr<BrowserEngine> CreateBrowserEngine(ClientHandler& handler);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_BROWSER_ENGINE_H_
