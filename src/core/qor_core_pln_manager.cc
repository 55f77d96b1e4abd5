#include "core/qor_core_pln_manager.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "base2/string_util.h"
#include "base2/text_convert.h"
#include "core/exception.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/system_text.h"

namespace Qor {
namespace Core {
namespace {

// A missing export: one error line with the system's code, then the exception.
[[noreturn]] void ThrowMissingExport(const char* name, const platform::NativeLibrary::Failure& error) {
  std::string why = error.text;
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  LOG(ERROR) << name << " Fail:" << error.code << " (" << why << ")";
  throw base::InternalErrorException(std::string(name) + " 未找到.");
}

// Every call owns a 16 MiB answer buffer while it runs. A 32-bit process has
// 2 GiB of address space, and the thread pool runs hundreds of calls at once
// under load; past this many buffers a call waits for one to come free
// instead of failing for want of address space.
constexpr size_t kMaxAnswerBuffers = sizeof(void*) >= 8 ? 1024 : 48;

// The Windows heap maps and unmaps a block this large on every call (18 µs
// under Wine; glibc keeps it): a few buffers whose last answer was small
// are kept for the next calls. They are cleared up to where that
// answer ended, so that a module reporting more than it wrote never reads
// an earlier answer; what a module wrote past its reported end is not
// cleared (it would take a scan of the whole buffer to find).
constexpr size_t kKeptAnswerBuffers = 4;
constexpr size_t kKeptAnswerUnits = 64 * 1024;

class AnswerBuffer {
 public:
  AnswerBuffer() {
    std::unique_lock<std::mutex> hold(lock_);
    freed_.wait(hold, [] { return in_use_ < kMaxAnswerBuffers; });
    ++in_use_;
    if (!kept_.empty()) {
      units_ = std::move(kept_.back());
      kept_.pop_back();
      return;
    }
    hold.unlock();
    try {
      // Not initialised: only the pages the module writes become resident.
      units_.reset(new PlnChar[kAnswerBufferUnits]);
    } catch (...) {
      Release(nullptr);
      throw;
    }
  }
  ~AnswerBuffer() {
    if (answer_units_ <= kKeptAnswerUnits) {
      std::fill_n(units_.get(), answer_units_ + 1, PlnChar{0});
    } else {
      units_.reset();  // a large answer's pages are not kept
    }
    Release(std::move(units_));
  }
  PlnChar* get() { return units_.get(); }
  // The module answered: its reported length, in units.
  void Answered(size_t units) { answer_units_ = units; }

 private:
  static void Release(std::unique_ptr<PlnChar[]> units) {
    std::lock_guard<std::mutex> hold(lock_);
    --in_use_;
    if (units && kept_.size() < kKeptAnswerBuffers) kept_.push_back(std::move(units));
    freed_.notify_one();
  }

  static inline std::mutex lock_;
  static inline std::condition_variable freed_;
  static inline size_t in_use_ = 0;
  static inline std::vector<std::unique_ptr<PlnChar[]>> kept_;
  std::unique_ptr<PlnChar[]> units_;
  size_t answer_units_ = SIZE_MAX;  // unknown until the module returned
};

}  // namespace

}  // namespace Core
}  // namespace Qor

// A byte call's answer as the module writes it: appended, bounded.
struct PlnBytesAnswer {
  std::vector<uint8_t>* bytes;
};

namespace Qor {
namespace Core {
namespace {

int PLN_CALL WriteBytes(PlnBytesAnswer* answer, const void* bytes, size_t size) {
  if (!answer || (size > 0 && !bytes) || size > PLN_MAX_BYTES_ANSWER - answer->bytes->size()) return -1;
  try {
    const auto* from = static_cast<const uint8_t*>(bytes);
    answer->bytes->insert(answer->bytes->end(), from, from + size);
  } catch (...) {
    return -1;  // no memory: the module hears it, nothing unwinds into it
  }
  return 0;
}

// Why a module file did not load, in words an app builder can act on: no
// such file (or one whose name differs in case only), a module of another
// platform, or the system's own reason.
std::string WhyNotLoaded(const std::string& path, const std::string& system_error) {
  namespace fs = std::filesystem;
  std::error_code ignored;
  fs::path file = fs::u8path(platform::SystemToUtf8(path));
  std::string name = file.filename().u8string();
  if (!fs::exists(file, ignored)) {
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ignored)) {
      std::string other = entry.path().filename().u8string();
      if (base2::EqualsIgnoreAsciiCase(other, name)) {
        return "there is no " + name + ", but there is " + other + ": module keys name their file exactly here";
      }
    }
    return "there is no module file " + file.u8string() + " (a key names plugins/<key>.pln)";
  }
  std::ifstream bytes(file, std::ios::binary);
  char head[5] = {};
  bytes.read(head, sizeof(head));
  std::string kind;
  if (head[0] == 'M' && head[1] == 'Z') kind = "a Windows module";
  if (head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
    kind = std::string("a Linux module (") + (head[4] == 1 ? "32" : "64") + "-bit)";
  }
  std::string text = name + (kind.empty() ? "" : " is " + kind + ", and this program is " + platform::kPlatformName) +
                     "; the system says: " + system_error;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

void PluginModule::Load() {
  platform::NativeLibrary::Failure failure;
  // Kept until the process ends: threads may still be in the module then.
  library_ = platform::NativeLibrary::Load(platform::SystemPath{path_}, &failure).release();
  if (!library_) {
    LOG(ERROR) << "【QorCorePlnManager::LoadPlugin】could not load the module: " << WhyNotLoaded(path_, failure.text);
    throw base::InternalErrorException("Could not load dynamic library " + platform::SystemToUtf8(path_) +
                                       ".  System Error: " + failure.text);
  }
}

QorCorePlnManager& QorCorePlnManager::GetInstance() {
  static QorCorePlnManager* instance = new QorCorePlnManager;
  return *instance;
}

// A module's place: made by its first caller, who loads and starts it while
// later callers of the same module wait.
struct QorCorePlnManager::Slot {
  std::mutex lock;
  std::condition_variable started;
  bool starting = true;
  std::unique_ptr<PluginModule> module;  // once started
  std::string failure;                   // when starting failed
};

PluginModule& QorCorePlnManager::LoadPlugin(const std::string& path) {
  std::shared_ptr<Slot> slot;
  bool mine = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    std::shared_ptr<Slot>& entry = slots_[platform::FileNameKey(path)];  // one file, one start, whatever its spelling
    if (!entry) {
      entry = std::make_shared<Slot>();
      mine = true;
    }
    slot = entry;
  }
  if (!mine) {
    std::unique_lock<std::mutex> hold(slot->lock);
    slot->started.wait(hold, [&] { return !slot->starting; });
    if (slot->module) return *slot->module;
    throw base::InternalErrorException(slot->failure);
  }
  std::unique_ptr<PluginModule> module;
  std::string failure;
  try {
    module = Start(path);
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "PlnInitiliaze failed";
  }
  if (!module) {
    // Nothing is recorded: the next request tries again.
    std::lock_guard<std::mutex> hold(lock_);
    slots_.erase(platform::FileNameKey(path));
  }
  {
    std::lock_guard<std::mutex> hold(slot->lock);
    slot->module = std::move(module);
    slot->failure = failure;
    slot->starting = false;
  }
  slot->started.notify_all();
  if (!slot->module) throw base::InternalErrorException(failure);
  return *slot->module;
}

std::unique_ptr<PluginModule> QorCorePlnManager::Start(const std::string& path) {
  auto module = std::make_unique<PluginModule>(path);
  module->Load();
  platform::NativeLibrary::Failure code;
  auto init = reinterpret_cast<PlnInitiliazeFunc>(module->GetFunction(SYMBOL_INIT, &code));
  if (!init) ThrowMissingExport("SYMBOL_INIT", code);
  init();
  auto set_param = reinterpret_cast<PlnSetParamFunc>(module->GetFunction(SYMBOL_SETPARAM, &code));
  if (!set_param) ThrowMissingExport("SYMBOL_SETPARAM", code);
  set_param(kParamLog, reinterpret_cast<intptr_t>(&HostLog));
  set_param(kParamWLog, reinterpret_cast<intptr_t>(&HostWLog));
  set_param(kParamExecCallback, reinterpret_cast<intptr_t>(&HostExecCallback));
  return module;
}

std::u16string QorCorePlnManager::CallPlugin(const std::string& path, const std::string& action_key,
                                             const std::u16string& args) {
  std::u16string answer;
  CallPlugin(path, action_key, args, [&](std::u16string_view text) { answer = text; });
  return answer;
}

void QorCorePlnManager::CallPlugin(const std::string& path, const std::string& action_key,
                                   const std::u16string& args,
                                   const std::function<void(std::u16string_view)>& answered) {
  PluginModule& module = LoadPlugin(path);
  platform::NativeLibrary::Failure code;
  auto process = reinterpret_cast<PlnOnProcessMessageFunc>(module.GetFunction(SYMBOL_PROCMESSAGE, &code));
  // The module stays recorded; the export is looked up again next time.
  if (!process) ThrowMissingExport("SYMBOL_PROCMESSAGE", code);
  AnswerBuffer buffer;
  int32_t answer_bytes = 0;
  process(action_key.c_str(), args.c_str(), buffer.get(), &answer_bytes);
  // The length the module reported ends the answer, whatever it wrote, and
  // so does a zero unit before it.
  size_t end = answer_bytes > 0 ? static_cast<size_t>(answer_bytes) / sizeof(PlnChar) : 0;
  if (end > kMaxAnswerUnits) end = kMaxAnswerUnits;
  buffer.Answered(end);
  size_t units = base2::Utf16LengthWithin(buffer.get(), end);
  buffer.get()[units] = 0;  // the buffer holds one unit more than an answer may
  answered(std::u16string_view(buffer.get(), units));
}

bool QorCorePlnManager::CallPluginBytes(const std::string& path, const std::string& action_key,
                                        const std::vector<uint8_t>& data, std::vector<uint8_t>& answer) {
  PluginModule& module = LoadPlugin(path);
  platform::NativeLibrary::Failure missing;
  auto process = reinterpret_cast<PlnOnProcessBytesFunc>(module.GetFunction(SYMBOL_PROCBYTES, &missing));
  answer.clear();
  if (!process) {
    static const char kNone[] = "the module takes no bytes (it has no " PLN_SYMBOL_PROCBYTES " export)";
    answer.assign(kNone, kNone + sizeof(kNone) - 1);
    return false;
  }
  // Room for an answer as large as the question (an echo, a conversion):
  // no copy as it grows. Pages not written are never made resident.
  answer.reserve(std::min<size_t>(data.size(), size_t{64} << 20));
  PlnBytesAnswer sink{&answer};
  int result = process(action_key.c_str(), data.data(), data.size(), &sink, &WriteBytes);
  return result == 0;
}

void QorCorePlnManager::SetNotificationSink(NotificationSink sink) { sink_.store(sink); }

void PLN_CALL QorCorePlnManager::HostLog(int level, const char* text) {
  logging::WriteLogLine(__FILE__, __LINE__, logging::SeverityFromLevel(level), text ? text : "");
}

void PLN_CALL QorCorePlnManager::HostWLog(int level, const PlnChar* text) {
  try {
    logging::WriteLogLine(__FILE__, __LINE__, logging::SeverityFromLevel(level),
                          platform::Utf8ToSystem(base2::Utf16ToUtf8(base2::Utf16View(text))));
  } catch (...) {
    // Nothing may cross back into the module.
  }
}

void PLN_CALL QorCorePlnManager::HostExecCallback(const char* uid, const PlnChar* text) {
  try {
    if (NotificationSink sink = GetInstance().sink_.load()) {
      sink(uid ? uid : "", base2::Utf16View(text));
    }
  } catch (...) {
    // Nothing may cross back into the module.
  }
}

}  // namespace Core
}  // namespace Qor
