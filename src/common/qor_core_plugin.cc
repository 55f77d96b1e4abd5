/*
 * The core plug-in's exports and its shared request handling. PlnInitiliaze opens the daily log,
 * and PlnSetParam stores the host callbacks in plain globals. RunProcessMessage dispatches each
 * request by its lower-cased action key to a table of handlers and copies the UTF-16 result into
 * the host's answer buffer. ReadArgsMember converts the arguments to UTF-8, parses them as a JSON
 * object and returns one string member, reporting failures through LogTagged, which caps log bytes
 * per second and cuts long lines.
 */
#include "common/qor_core_plugin.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "base2/string_util.h"
#include "base2/text_convert.h"
#include "common/common_function.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_text.h"

HostLogFunc g_log_ = nullptr;
HostWLogFunc g_wlog_ = nullptr;
HostExecCallbackFunc g_exec_callback_ = nullptr;

PLN_EXPORT int PLN_CALL PlnInitiliaze() {
  try {
    logging::InitLogging(
        logging::DailyLogFileName(platform::ExecutableDir(), platform::LocalTime(std::time(nullptr))));
    logging::SetMinLogLevel(logging::LOG_INFO);
    LOG(INFO) << "=============================================";
    LOG(INFO) << "========QorCorePlugin.log starting===========";
    LOG(INFO) << "=============================================";
  } catch (...) {
    // The module works without its log.
  }
  return 0;
}

PLN_EXPORT int PLN_CALL PlnSetParam(const char* key, intptr_t value) {
  // A null key and any key other than the three are ignored; a repeated key replaces the earlier
  // address.
  if (!key) return 0;
  if (std::strcmp(key, kParamLog) == 0) {
    g_log_ = reinterpret_cast<HostLogFunc>(value);
  } else if (std::strcmp(key, kParamWLog) == 0) {
    g_wlog_ = reinterpret_cast<HostWLogFunc>(value);
  } else if (std::strcmp(key, kParamExecCallback) == 0) {
    g_exec_callback_ = reinterpret_cast<HostExecCallbackFunc>(value);
  }
  return 0;
}

PLN_EXPORT int PLN_CALL PlnUnInitialize() {
  g_log_ = nullptr;
  g_wlog_ = nullptr;
  g_exec_callback_ = nullptr;
  return 0;
}

std::u16string StrToWstr(const std::string& text) {
  try {
    return platform::SystemToUtf16(text);
  } catch (...) {
    LOG(ERROR) << qor_plugin::kVersionTag << qor_plugin::kModuleName << "::StrToWstr() error.";
    return std::u16string();
  }
}

std::string wstr2str(const std::u16string& text) {
  try {
    // What the code page can hold, up to the first character it cannot.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      // A high surrogate is converted together with the unit after it, so a pair is tried as one
      // character; a lone one at the end is tried alone.
      size_t units = (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) ? 2 : 1;
      std::u16string one = text.substr(i, units);
      std::string converted = platform::Utf16ToSystem(one);
      // Converting back catches the code page's default character: a character the code page lacks
      // comes back different from the input, so the output stops before it.
      if (converted.empty() || platform::SystemToUtf16(converted) != one) break;
      out += converted;
      i += units - 1;
    }
    return out;
  } catch (...) {
    LOG(ERROR) << qor_plugin::kVersionTag << qor_plugin::kModuleName << "::wstr2str() error.";
    return std::string();
  }
}

std::unique_ptr<base2::Json> DeserializeJson(std::string text) {
  std::optional<base2::Json> object = base2::ParseJsonObject(text);
  if (!object) return nullptr;
  return std::make_unique<base2::Json>(std::move(*object));
}

namespace qor_plugin {

namespace {

// Why a request's arguments gave no object, for the page's developer.
std::string WhyNoObject(const std::string& text) {
  // Parsed again only when shallow: a deep text would exhaust the stack here.
  if (!base2::JsonNestingWithinLimit(text)) return "";
  try {
    // This parse throws on bad text, and the exception's message becomes the reason shown to the
    // developer.
    base2::Json value = base2::Json::parse(text);
    return value.is_object() ? "" : std::string("they are JSON, but not an object (") + value.type_name() + ")";
  } catch (const std::exception& error) {
    return error.what();
  }
}

}  // namespace

std::optional<std::string> ReadArgsMember(const PlnChar* args, const char* name) {
  std::string text = base2::Utf16ToUtf8(base2::Utf16View(args));
  std::unique_ptr<base2::Json> object = DeserializeJson(text);
  if (!object) {
    // Nested too deep is ParseJsonObject's own refusal; anything else the parser says.
    std::string why = WhyNoObject(text);
    LogTagged(std::string("the arguments for \"") + name + "\" are not a JSON object: " +
                  (why.empty() ? "nested too deeply" : why),
              true);
    return std::nullopt;
  }
  auto member = object->find(name);
  // A missing or non-string member gives nullopt without a log line, unlike arguments that are not
  // an object.
  if (member == object->end() || !member->is_string()) return std::nullopt;
  std::string value = member->get<std::string>();
  // A NUL would end the text early for every C function it is handed to:
  // the call would go ahead on a shorter path.
  if (value.find('\0') != std::string::npos) {
    LOG(WARNING) << kVersionTag << "member \"" << name << "\" holds a NUL character; refused";
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> ReadArgsMemberAsSystemText(const PlnChar* args, const char* name) {
  std::optional<std::string> value = ReadArgsMember(args, name);
  if (!value) return std::nullopt;
  // U2G turns a failed conversion into an empty string, so the caller gets an empty value here
  // rather than nullopt.
  return commonFunction::U2G(*value);
}

namespace {

// Bytes written in the current second, and the lines it left out.
struct TaggedLineBudget {
  std::mutex lock;
  int64_t second = -1;
  size_t written = 0;
  size_t left_out = 0;
};

}  // namespace

void LogTagged(const std::string& utf8, bool warning) {
  // Allocated once and never freed, so it stays usable by threads that still log during static
  // destruction.
  static TaggedLineBudget* budget = new TaggedLineBudget;
  int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::steady_clock::now().time_since_epoch()).count();
  size_t left_out = 0;
  {
    std::lock_guard<std::mutex> hold(budget->lock);
    // The first call in a new second takes the count left out in the previous active second and
    // resets the budget; that count is logged once, outside the lock.
    if (now != budget->second) {
      left_out = budget->left_out;
      budget->second = now;
      budget->written = 0;
      budget->left_out = 0;
    }
    // The check comes before adding, so the line that crosses the limit is still written, and one
    // second can exceed the budget by up to one cut line.
    if (budget->written >= kMaxTaggedBytesPerSecond) {
      ++budget->left_out;
      return;
    }
    budget->written += std::min(utf8.size(), kMaxTaggedLineBytes);
  }
  if (left_out > 0) {
    LOG(WARNING) << kVersionTag << left_out << " lines left out (more than " << kMaxTaggedBytesPerSecond / 1024
                 << " KiB in one second)";
  }
  // CutUtf8 keeps whole characters. With a limit of 4 bytes, "abcé" (5 bytes) would step back from
  // the middle of é and log "abc...(cut, 5 bytes)".
  std::string line = utf8.size() <= kMaxTaggedLineBytes
                         ? utf8
                         : base2::CutUtf8(utf8, kMaxTaggedLineBytes) + "...(cut, " + std::to_string(utf8.size()) + " bytes)";
  if (warning) {
    LOG(WARNING) << kVersionTag << line;
  } else {
    LOG(INFO) << kVersionTag << line;
  }
}

void LogActionLine(const char* key) {
  LogTagged(std::string("【") + kModuleName + "::PlnOnProcessMessage】" + key + ".");
}

int RunProcessMessage(const PluginAction* actions, size_t action_count, const char* action_key, const PlnChar* args,
                      PlnChar* answer, int32_t* answer_bytes) {
  *answer_bytes = 0;
  try {
    std::u16string text;
    // Matching ignores case only if the table's keys are lower case; a null action_key reads as
    // "".
    std::string key = base2::AsciiLower(action_key ? action_key : "");
    bool known = false;
    for (size_t i = 0; i < action_count && !known; ++i) {
      if (key == actions[i].key) {
        actions[i].run(args, text);
        known = true;
      }
    }
    // The answer stays empty, as the contract has it; the line tells the
    // app's developer why.
    if (!known) LogTagged(std::string("【") + kModuleName + "::PlnOnProcessMessage】unknown action \"" + key + "\"", true);
    // Cutting to kMaxAnswerUnits leaves room for the NUL that c_str() places after the last unit
    // and the copy includes.
    if (text.size() > kMaxAnswerUnits) text.resize(kMaxAnswerUnits);
    std::memcpy(answer, text.c_str(), (text.size() + 1) * sizeof(PlnChar));
    *answer_bytes = static_cast<int32_t>(text.size() * sizeof(PlnChar));
  } catch (...) {
    // The log is wrapped again so that nothing thrown while describing the failure leaves the
    // export; *answer_bytes is still 0, so the host gets an empty answer.
    try {
      LOG(INFO) << kVersionTag << "【" << kModuleName << "::PlnOnProcessMessage】执行异常， action->" << (action_key ? action_key : "")
                << ",args->" << base2::Utf16ToUtf8(base2::Utf16View(args));
    } catch (...) {
    }
  }
  return 0;
}

}  // namespace qor_plugin
