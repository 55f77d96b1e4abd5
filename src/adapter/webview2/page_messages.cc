/*
 * Sits between the page script's JSON web messages and the host. ScreenPageMessage checks a raw
 * UTF-16 message by size and key prefix before it is converted, and ParsePageMessage turns an
 * accepted text into a PageMessage or nothing. ResponseMessage and the script builders write JSON
 * back, so every embedded value becomes a valid script literal. Document numbers travel as
 * lowercase hexadecimal text, and 0 means absent or malformed.
 */
#include "adapter/webview2/page_messages.h"

#include <cctype>
#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "adapter/page_script_config.h"
#include "adapter/page_scripts.h"

namespace Qor {
namespace Adapter {
namespace {

using Json = nlohmann::json;

// Document numbers are 52 bits of randomness written in hexadecimal.
constexpr size_t kMaxDocumentDigits = 13;

// Anything but 1 to 13 lowercase hex digits gives 0, so 0 means no valid document. 13 digits hold
// at most 52 bits, so stoull cannot overflow. For example "1f" gives 31, and "1F" gives 0.
uint64_t DocumentNumber(const Json& value) {
  if (!value.is_string()) return 0;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.empty() || text.size() > kMaxDocumentDigits ||
      text.find_first_not_of("0123456789abcdef") != std::string::npos) {
    return 0;
  }
  return std::stoull(text, nullptr, 16);
}

// The inverse of DocumentNumber: digits are prepended one nibble at a time with no leading zeros,
// so 31 gives "1f" and 0 gives "".
std::string DocumentText(uint64_t document) {
  if (document == 0) return "";
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (; document; document >>= 4) text.insert(text.begin(), kDigits[document & 15]);
  return text;
}

bool StringMember(const Json& object, const char* name, std::string* out) {
  auto found = object.find(name);
  if (found == object.end() || !found->is_string()) return false;
  *out = found->get<std::string>();
  return true;
}

}  // namespace

// Only the head is compared, with each byte of `head` widened to char16_t. With key "k", a request
// that starts {"qor":"request","key":"k" is kParse, while one whose key comes later or is missing
// is kWithoutKey. An empty run key refuses all three keyed kinds. Other kinds, such as ready and
// pageError, always pass to parsing.
PageMessageScreen ScreenPageMessage(std::u16string_view json, const std::string& key, size_t max_units) {
  if (json.size() > max_units) return PageMessageScreen::kTooLarge;
  for (std::u16string_view kind : {u"{\"qor\":\"request\",", u"{\"qor\":\"openFile\",", u"{\"qor\":\"bytes\","}) {
    if (json.substr(0, kind.size()) != kind) continue;
    std::string head = "\"key\":\"" + key + "\"";
    std::u16string_view rest = json.substr(kind.size());
    bool keyed = !key.empty() && rest.size() >= head.size() &&
                 std::equal(head.begin(), head.end(), rest.begin(), [](char a, char16_t b) { return char16_t(a) == b; });
    return keyed ? PageMessageScreen::kParse : PageMessageScreen::kWithoutKey;
  }
  return PageMessageScreen::kParse;
}

std::optional<PageMessage> ParsePageMessage(const std::string& json) {
  // Exceptions are off here, so invalid JSON yields a discarded value, which is not an object and
  // is refused.
  Json message = Json::parse(json, nullptr, false);
  if (!message.is_object()) return std::nullopt;
  PageMessage parsed;
  std::string kind;
  if (!StringMember(message, "qor", &kind)) return std::nullopt;
  if (kind == "ready") {
    parsed.kind = PageMessage::Kind::kReady;
    return parsed;
  }
  if (kind == "pageError") {
    auto line = message.find("line");
    if (!StringMember(message, "text", &parsed.text) || !StringMember(message, "source", &parsed.source) ||
        line == message.end() || !line->is_number_integer()) {
      return std::nullopt;
    }
    parsed.kind = PageMessage::Kind::kPageError;
    parsed.line = line->get<int>();
    return parsed;
  }
  // Every kind after this point needs a uid and a document number above 0.
  if (!StringMember(message, "uid", &parsed.uid)) return std::nullopt;
  auto doc = message.find("doc");
  parsed.document = doc == message.end() ? 0 : DocumentNumber(*doc);
  if (parsed.document == 0) return std::nullopt;
  // The key is optional, and a missing one leaves `key` empty. It is not compared with the run's
  // key here.
  StringMember(message, "key", &parsed.key);
  if (kind == "openFile") {
    parsed.kind = PageMessage::Kind::kOpenFile;
    return parsed;
  }
  if (!StringMember(message, "plugin", &parsed.plugin) || !StringMember(message, "action", &parsed.action)) {
    return std::nullopt;
  }
  if (kind == "bytes") {
    parsed.kind = PageMessage::Kind::kBytesTicket;
    return parsed;
  }
  // Any other kind name, or a request whose args is not a string, is refused. A request keeps the
  // default kind kRequest.
  if (kind != "request" || !StringMember(message, "args", &parsed.args)) return std::nullopt;
  return parsed;
}

std::string ResponseMessage(uint64_t document, const std::string& uid, const std::string& text) {
  // Texts from modules may hold bytes that are not UTF-8: each becomes U+FFFD.
  return Json{{"qor", "response"}, {"doc", DocumentText(document)}, {"uid", uid}, {"text", text}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
}

std::string PageBridgeScript(const OriginPolicy& policy, const std::string& exe_dir,
                             const std::optional<std::string>& app_config, const std::string& key,
                             bool log_page_errors) {
  Json config = PageScriptConfig(policy, exe_dir, app_config);
  config["logPageErrors"] = log_page_errors;
  config["key"] = key;
  return std::string("(") + kWebView2TransportScript + ")(" +
         config.dump(-1, ' ', false, Json::error_handler_t::replace) + ", " + kPageBridgeScript + ", " +
         kWellFormedTextScript + ");";
}

std::string FrameErrorPageScript(const std::string& failed_url, const std::string& error_page_url,
                                 const std::string& error_page_html) {
  std::string target = error_page_url;
  // Frames of other origins get a data: address instead. Letters, digits and the listed marks are
  // kept, and every other byte becomes %XX in uppercase, so '#' becomes "%23" and a space stays as
  // it is.
  if (OriginOf(failed_url) != "file") {
    static const char kHex[] = "0123456789ABCDEF";
    target = "data:text/html;charset=utf-8,";
    for (unsigned char c : error_page_html) {
      if (std::isalnum(c) || std::strchr("-._~ /:=;,<>!'()*", c)) {
        target += static_cast<char>(c);
      } else {
        target += '%';
        target += kHex[c >> 4];
        target += kHex[c & 15];
      }
    }
  }
  return "location.replace(" + ScriptString(target) + ");";
}

std::string ScriptString(const std::string& text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace Adapter
}  // namespace Qor
