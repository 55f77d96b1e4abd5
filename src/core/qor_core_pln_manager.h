#ifndef QOR_CORE_QOR_CORE_PLN_MANAGER_H_
#define QOR_CORE_QOR_CORE_PLN_MANAGER_H_

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/pln_interface.h"
#include "platform/native_library.h"

namespace Qor {
namespace Core {

// One module file, loaded once and kept until the process ends.
class PluginModule {
 public:
  explicit PluginModule(std::string path) : path_(std::move(path)) {}

  // Throws base::InternalErrorException when the file cannot be loaded.
  void Load();
  void* GetFunction(const char* name, platform::NativeLibrary::Failure* error) const {
    return library_ ? library_->GetFunction(name, error) : nullptr;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;  // narrow system text
  platform::NativeLibrary* library_ = nullptr;
};

// Owns every loaded module: loads a module on first use, binds its exports
// and performs requests on it. Thread-safe: each module is loaded and
// initialised once, by its first caller, outside every lock that other
// modules need: a module whose start never ends holds up only its own
// callers. Module calls run in parallel, outside every lock.
class QorCorePlnManager {
 public:
  using NotificationSink = void (*)(const std::string& uid, std::u16string_view text);

  // Created on first use, never destroyed.
  static QorCorePlnManager& GetInstance();

  // The module at `path`, loaded and bound on first use. Throws
  // base::InternalErrorException when that fails; nothing is recorded then.
  PluginModule& LoadPlugin(const std::string& path);

  // Performs one request and returns the module's answer. Throws
  // base::InternalErrorException for load and binding failures; whatever the
  // module itself throws passes through.
  std::u16string CallPlugin(const std::string& path, const std::string& action_key, const std::u16string& args);
  // The same, the answer handed to `answered` where the module wrote it
  // (followed by a zero unit, valid during the call): no copy of it.
  void CallPlugin(const std::string& path, const std::string& action_key, const std::u16string& args,
                  const std::function<void(std::u16string_view)>& answered);

  // Performs one byte call through the module's PlnOnProcessBytes: true
  // with its answer in `answer`, or false with the reason (UTF-8) there: the
  // module's own, or that it has no such export. Throws as CallPlugin.
  bool CallPluginBytes(const std::string& path, const std::string& action_key, const std::vector<uint8_t>& data,
                       std::vector<uint8_t>& answer);

  // Where module messages ("EXEC_CALLBACK") go; none until the core starts.
  void SetNotificationSink(NotificationSink sink);

  // The host callbacks every module receives.
  static void PLN_CALL HostLog(int level, const char* text);
  static void PLN_CALL HostWLog(int level, const PlnChar* text);
  static void PLN_CALL HostExecCallback(const char* uid, const PlnChar* text);

 private:
  QorCorePlnManager() = default;
  virtual ~QorCorePlnManager() = default;

  struct Slot;
  std::unique_ptr<PluginModule> Start(const std::string& path);

  std::mutex lock_;  // guards slots_ only
  std::map<std::string, std::shared_ptr<Slot>> slots_;
  std::atomic<NotificationSink> sink_{nullptr};
};

}  // namespace Core
}  // namespace Qor

#endif  // QOR_CORE_QOR_CORE_PLN_MANAGER_H_
