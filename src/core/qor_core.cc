/*
 * This file is the entry for requests from the browser side. HandleRequest and HandleBytesRequest
 * pass each request to QorCore, which reserves its bytes against kMaxPendingArgumentBytes, checks
 * the plug-in key and submits a task to the per-module gate. On a pool thread the task calls the
 * plug-in manager and hands the answer, or a fixed error text, to result_sink_; ForwardResult then
 * passes it to the response hook. Byte calls take the same path but answer through the bytes hook.
 * StartCore installs the sink, and StopCore clears it and both hooks, so later answers are
 * dropped.
 */
#include "core/qor_core.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "base2/file_path.h"
#include "base2/text_convert.h"
#include "core/as_task.h"
#include "core/exception.h"
#include "core/module_gate.h"
#include "core/qor_core_pln_manager.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/system_text.h"
#include "platform/thread_pool.h"

namespace Qor {
namespace Core {
namespace {

constexpr char16_t kInternalErrorAnswer[] = u"OnTaskAction InteralErr。";

// The one request the design runs at once on the calling (UI) thread, with
// no answer: a playing waveform's volume follows the user's slider while it
// moves, which a queued call could not. No module of this repository has it.
bool RunsOnCallingThread(const std::string& plugin_key, const std::string& action_key) {
  return plugin_key == "waveform" && action_key == "setplayvol";
}
constexpr char16_t kOtherErrorAnswer[] = u"OnTaskAction other Err。";

// The mutex is never destroyed, so a call made during static destruction still finds it.
std::mutex& CoreLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::atomic<ResponseHook> g_response_hook{nullptr};
std::atomic<BytesHook> g_bytes_hook{nullptr};

// The hook is loaded once per answer. With no hook set, the answer is dropped.
void AnswerBytes(const std::string& name, bool ok, std::vector<uint8_t> answer) {
  if (BytesHook hook = g_bytes_hook.load()) hook(name, ok, std::move(answer));
}
// A failure reaches the page as the bytes of its reason text, with ok false.
void FailBytes(const std::string& name, const std::string& why) {
  AnswerBytes(name, false, std::vector<uint8_t>(why.begin(), why.end()));
}

// The pool capacity is read once, at first use.
ModuleGate& Gate() {
  static ModuleGate* gate = new ModuleGate(platform::PoolCapacity());
  return *gate;
}

// The bytes the requests that wait or run hold, and one request's share of
// them for as long as its task lives.
std::atomic<size_t> g_pending_bytes{0};
// This flag is true from the refusal warning until the held total falls below half the bound, so a
// flood of refused requests logs a single line.
std::atomic<bool> g_pending_full_logged{false};

class PendingBytes {
 public:
  explicit PendingBytes(size_t bytes) : bytes_(bytes) {}
  ~PendingBytes() {
    // fetch_sub returns the total before the subtraction, so subtracting bytes_ gives the total
    // after it. For example, with a 256 MiB bound, a total that drops from 130 MiB to 127 MiB
    // re-arms the warning.
    if (g_pending_bytes.fetch_sub(bytes_) - bytes_ < kMaxPendingArgumentBytes / 2) g_pending_full_logged = false;
  }
  PendingBytes(const PendingBytes&) = delete;
  PendingBytes& operator=(const PendingBytes&) = delete;

  // A share of `bytes`, or nothing when it would take the total past the
  // bound (one warning line until the total falls to half).
  static std::shared_ptr<PendingBytes> Take(size_t bytes) {
    size_t held = g_pending_bytes.load();
    do {
      // The free room is the bound minus what is held, with held clamped to the bound so the
      // subtraction cannot wrap. For example, with 255 MiB held, only 1 MiB is left and a 2 MiB
      // request is refused.
      if (bytes > kMaxPendingArgumentBytes - std::min(held, kMaxPendingArgumentBytes)) {
        if (!g_pending_full_logged.exchange(true)) {
          LOG(WARNING) << "QorCore::AsyncNotify the requests waiting hold " << (held >> 20)
                       << " MiB of arguments; a request of " << bytes << " bytes, and any that would pass "
                       << (kMaxPendingArgumentBytes >> 20) << " MiB, is refused";
        }
        return nullptr;
      }
    } while (!g_pending_bytes.compare_exchange_weak(held, held + bytes));
    // The share is shared so that every copy of the task's callable keeps it alive. The bytes come
    // back only when the last copy is destroyed, that is, when the task is.
    return std::make_shared<PendingBytes>(bytes);
  }

 private:
  size_t bytes_;
};

}  // namespace

QorCore& QorCore::GetInstance() {
  static QorCore* instance = new QorCore;
  return *instance;
}

QorCore::QorCore() {
  std::lock_guard<std::mutex> hold(CoreLock());
  plugin_folder_ = platform::Utf8ToSystem(base2::JoinPath(platform::ExecutableDir(), "plugins"));
}

std::string QorCore::ModulePath(const std::string& plugin_key) const {
  return base2::JoinPath(plugin_folder_, plugin_key + ".pln");
}

bool IsAcceptablePluginKey(const std::string& plugin_key) {
  // ".." is refused anywhere in the key, so "a..b" is refused as well.
  if (plugin_key.empty() || plugin_key.find("..") != std::string::npos) return false;
  for (unsigned char c : plugin_key) {
    // The byte is read as unsigned so that UTF-8 bytes of 0x80 and above pass, while control bytes
    // and DEL fail.
    if (c == '/' || c == '\\' || c == ':' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

void QorCore::AsyncNotify(std::string uid, std::string plugin_key, std::string action_key, std::u16string args) {
  // What waiting requests hold is bounded, so that pages cannot exhaust the
  // address space (2 GiB for the Windows build) with large arguments.
  std::shared_ptr<PendingBytes> share =
      PendingBytes::Take(uid.size() + plugin_key.size() + action_key.size() + args.size() * sizeof(char16_t));
  if (!share) {
    // A refused request is still answered under its uid. The sink is copied to a local because
    // StopCore may clear it at the same time.
    if (ResultSink sink = result_sink_) sink(uid, kInternalErrorAnswer);
    return;
  }
  using Task = base::AsTaskFactory::InnerTask3<std::string, std::string, std::string, std::u16string>;
  Task::Callable callable;
  std::string target;
  if (IsAcceptablePluginKey(plugin_key)) {
    target = ModulePath(plugin_key);
    // Capturing the share ties the reservation to the task's lifetime, from queueing until the
    // task has run and been destroyed.
    callable = [this, share](std::string u, std::string path, std::string action, std::u16string a) {
      OnTaskAction(std::move(u), std::move(path), std::move(action), std::move(a));
    };
  } else {
    // Nothing is loaded for a key that is not a plain file name.
    target = plugin_key;
    // A refused key still goes through the gate, under its own name, and is answered from a pool
    // thread. It holds no share, so its bytes are released when AsyncNotify returns.
    callable = [this](std::string u, std::string key, std::string, std::u16string) { OnRefusedKey(u, key); };
  }
  // The gate counts calls per module file: "caddo" and "CADDO" load one file
  // on Windows and share its share of the pool.
  std::string module = platform::FileNameKey(target);
  // The uid is copied before it moves into the task, so a refusal by the gate can still be
  // answered.
  std::string refused_uid = uid;
  std::unique_ptr<base::AsTask> task = base::AsTaskFactory::Create<std::string, std::string, std::string,
                                                                   std::u16string>(
      std::move(callable), std::move(uid), std::move(target), std::move(action_key), std::move(args));
  if (!Gate().Submit(module, std::move(task))) {
    if (ResultSink sink = result_sink_) sink(refused_uid, kInternalErrorAnswer);
  }
}

std::u16string QorCore::SynNotify(std::string, std::string plugin_key, std::string action_key,
                                  std::u16string args) {
  std::u16string answer;
  try {
    if (!IsAcceptablePluginKey(plugin_key)) {
      throw base::InternalErrorException("Refused plug-in key: " + plugin_key);
    }
    // A refused key reaches the catch below as an exception, so it gives the empty answer and one
    // log line.
    answer = QorCorePlnManager::GetInstance().CallPlugin(ModulePath(plugin_key), action_key, args);
  } catch (const std::exception& error) {
    LOG(ERROR) << "QorCore::SynNotify 调用出错。" << error.what();
  } catch (...) {
    LOG(ERROR) << "QorCore::SynNotify 调用出错。";
  }
  return answer;
}

void QorCore::OnTaskAction(std::string uid, std::string path, std::string action_key, std::u16string args) {
  try {
    // The answer view is valid only inside this callback, while the manager's answer buffer lives,
    // so the sink must copy what it keeps.
    QorCorePlnManager::GetInstance().CallPlugin(path, action_key, args, [&](std::u16string_view answer) {
      // Its memory goes to the next request's conversion before the answer travels.
      base2::Utf16Buffers::Give(std::move(args));
      if (ResultSink sink = result_sink_) sink(uid, answer);
    });
  } catch (const base::InternalErrorException& error) {
    LOG(ERROR) << "QorCore::OnTaskAction interalErr:" << error.what();
    if (ResultSink sink = result_sink_) sink(uid, kInternalErrorAnswer);
  } catch (const std::exception& error) {
    LOG(ERROR) << "QorCore::OnTaskAction other Err。" << "msgId:" << uid << ", pluginkey: "
               << platform::SystemToUtf8(path) << ", actionKey" << action_key << ": " << error.what();
    if (ResultSink sink = result_sink_) sink(uid, kOtherErrorAnswer);
  } catch (...) {
    LOG(ERROR) << "QorCore::OnTaskAction other Err。" << "msgId:" << uid << ", pluginkey: "
               << platform::SystemToUtf8(path) << ", actionKey" << action_key;
    if (ResultSink sink = result_sink_) sink(uid, kOtherErrorAnswer);
  }
}

void QorCore::AsyncBytes(std::string name, std::string plugin_key, std::string action_key,
                         std::vector<uint8_t> data) {
  // Unlike AsyncNotify, a bad key is rejected before any bytes are reserved, and it fails at once
  // on the calling thread.
  if (!IsAcceptablePluginKey(plugin_key)) {
    LOG(ERROR) << "QorCore::AsyncBytes interalErr:Refused plug-in key: " << plugin_key;
    return FailBytes(name, "\"" + plugin_key + "\" is not a module key (a plain file name in plugins/)");
  }
  std::shared_ptr<PendingBytes> share =
      PendingBytes::Take(name.size() + plugin_key.size() + action_key.size() + data.size());
  if (!share) return FailBytes(name, "too many calls are waiting; try again later");
  std::string path = ModulePath(plugin_key);
  std::string module = platform::FileNameKey(path);
  std::string refused = name;
  auto task = base::AsTaskFactory::Create<std::string, std::string, std::string, std::vector<uint8_t>>(
      [this, share](std::string n, std::string p, std::string a, std::vector<uint8_t> d) {
        OnBytesTask(std::move(n), std::move(p), std::move(a), std::move(d));
      },
      std::move(name), std::move(path), std::move(action_key), std::move(data));
  if (!Gate().Submit(module, std::move(task))) FailBytes(refused, "too many calls are waiting; try again later");
}

void QorCore::OnBytesTask(std::string name, std::string path, std::string action_key, std::vector<uint8_t> data) {
  std::vector<uint8_t> answer;
  bool ok = false;
  std::string failure;
  try {
    // This returns false when the module lacks the bytes export, in which case the answer holds
    // the reason, or when the module returns nonzero.
    ok = QorCorePlnManager::GetInstance().CallPluginBytes(path, action_key, data, answer);
  } catch (const base::InternalErrorException& error) {
    LOG(ERROR) << "QorCore::OnBytesTask interalErr:" << error.what();
    failure = "the module could not be loaded or called; the log says why";
  } catch (const std::exception& error) {
    LOG(ERROR) << "QorCore::OnBytesTask other Err。" << platform::SystemToUtf8(path) << " " << action_key << ": "
               << error.what();
    failure = "the module failed inside the call (it threw); the log says how";
  } catch (...) {
    LOG(ERROR) << "QorCore::OnBytesTask other Err。" << platform::SystemToUtf8(path) << " " << action_key;
    failure = "the module failed inside the call (it threw); the log says how";
  }
  // Swapping with an empty vector frees the buffer's capacity, which clear() alone would keep.
  std::vector<uint8_t>().swap(data);  // the arguments go before the answer travels
  // A thrown call replaces any partial answer with the failure text.
  if (!failure.empty()) return FailBytes(name, failure);
  AnswerBytes(name, ok, std::move(answer));
}

void QorCore::OnRefusedKey(const std::string& uid, const std::string& plugin_key) {
  LOG(ERROR) << "QorCore::OnTaskAction interalErr:Refused plug-in key: " << plugin_key;
  if (ResultSink sink = result_sink_) sink(uid, kInternalErrorAnswer);
}

int StartCore() {
  QorCore& core = QorCore::GetInstance();
  std::lock_guard<std::mutex> hold(CoreLock());
  // The sink is set under CoreLock, and stopped_ is reset so that a later StopCore takes effect
  // again.
  core.result_sink_ = &ForwardResult;
  core.stopped_ = false;
  // Module notifications sent through HostExecCallback reach the same ForwardResult as answers do.
  QorCorePlnManager::GetInstance().SetNotificationSink(&ForwardResult);
  // An empty task starts a pool thread now, while the page loads, so that
  // the page's first request does not wait for one to start.
  platform::QueueWork([](void*) {}, nullptr);
  return 1;
}

int StopCore() {
  {
    QorCore& core = QorCore::GetInstance();
    std::lock_guard<std::mutex> hold(CoreLock());
    // A repeated StopCore only clears the hooks again.
    if (!core.stopped_) {
      core.stopped_ = true;
      // Tasks still running find no sink and drop their answers. Module notifications still reach
      // ForwardResult, which drops them once the response hook is cleared below.
      core.result_sink_ = nullptr;
    }
  }
  SetResponseHook(nullptr);
  SetBytesHook(nullptr);
  return 1;
}

void HandleRequest(const char* uid, const char* plugin_key, const char* action_key, std::u16string arguments) {
  std::string key = plugin_key ? plugin_key : "";
  std::string action = action_key ? action_key : "";
  // The arguments are cut to the length Utf16LengthWithin finds within their size.
  arguments.resize(base2::Utf16LengthWithin(arguments.data(), arguments.size()));
  if (RunsOnCallingThread(key, action)) {
    // The answer of a request run on the calling thread is discarded.
    QorCore::GetInstance().SynNotify(uid ? uid : "", key, action, std::move(arguments));
    return;
  }
  QorCore::GetInstance().AsyncNotify(uid ? uid : "", key, action, std::move(arguments));
}

void ForwardResult(const std::string& uid, std::u16string_view answer) {
  // The answer is zero-terminated, per the ResultSink contract, so its data pointer can go to the
  // hook as a C string.
  if (ResponseHook hook = g_response_hook.load()) hook(uid.c_str(), answer.data());
}

void SetResponseHook(ResponseHook hook) { g_response_hook.store(hook); }

void HandleBytesRequest(std::string name, std::string plugin_key, std::string action_key,
                        std::vector<uint8_t> data) {
  QorCore::GetInstance().AsyncBytes(std::move(name), std::move(plugin_key), std::move(action_key), std::move(data));
}

void SetBytesHook(BytesHook hook) { g_bytes_hook.store(hook); }

int RunTask(base::AsTask* task) {
  task->Run();
  // RunTask owns the task, which the gate's Run released to it, and destroys it right after Run.
  delete task;
  return 0;
}

}  // namespace Core
}  // namespace Qor
