/*
 * Module-side helpers that parse a request's JSON arguments, convert between UTF-8 and UTF-16 by
 * hand, fill the host's answer buffer, and forward log lines and pushes through host callbacks.
 * KeepHostCallback stores the LOG and EXEC_CALLBACK addresses in two atomics. Log and Push read
 * them once per call and do nothing, or return false, while they are null. WriteError builds a
 * one-member JSON object and goes through WriteAnswer, which cuts the text and adds the NUL.
 */
#include "qorshell_module.h"

#include <atomic>
#include <cstring>
#include <nlohmann/json.hpp>

namespace qorshell {
namespace {

// Atomic so that a callback stored from PlnSetParam is seen whole by actions running on other
// threads.
std::atomic<HostLogFunc> g_log{nullptr};
std::atomic<HostExecCallbackFunc> g_push{nullptr};

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::optional<std::string> ArgsMember(const PlnChar* args, const char* name) {
  if (!args) return std::nullopt;
  // With exceptions turned off, a parse error yields a discarded value, which is not an object, so
  // bad JSON ends in nullopt rather than a throw.
  nlohmann::json object = nlohmann::json::parse(Utf16ToUtf8(args), nullptr, false);
  if (!object.is_object()) return std::nullopt;
  auto member = object.find(name);
  if (member == object.end() || !member->is_string()) return std::nullopt;
  std::string value = member->get<std::string>();
  if (value.find('\0') != std::string::npos) return std::nullopt;
  return value;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits pick the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
    // 11110xxx is 4. Any other lead, including a stray continuation byte, gives 0 and is replaced.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    bool valid = length > 0 && i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next >> 6) == 2;
      c = (c << 6) | (next & 0x3F);
    }
    static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Overlong forms, values past U+10FFFF and encoded surrogates are refused. For example, C0 80
    // decodes to 0, below the two-byte minimum of 0x80, so C0 gives U+FFFD and the lone 80 then
    // gives another.
    if (!valid || c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += static_cast<char16_t>(kReplacement);
      i += 1;
      continue;
    }
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one joins into one code point: D83D DE00 gives 0x1F600,
    // which is written as four bytes.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    AppendUtf8(out, c);
  }
  return out;
}

void WriteAnswer(std::u16string_view text, PlnChar* answer, int32_t* answer_bytes) {
  size_t units = text.size() < PLN_MAX_ANSWER_UNITS ? text.size() : PLN_MAX_ANSWER_UNITS;
  std::memcpy(answer, text.data(), units * sizeof(PlnChar));
  answer[units] = 0;
  *answer_bytes = static_cast<int32_t>(units * sizeof(PlnChar));
}

void WriteError(std::string_view reason_utf8, PlnChar* answer, int32_t* answer_bytes) {
  nlohmann::json error = {{"qorError", std::string(reason_utf8)}};
  WriteAnswer(Utf8ToUtf16(error.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)), answer, answer_bytes);
}

void KeepHostCallback(const char* key, intptr_t value) {
  if (!key) return;
  if (std::strcmp(key, PLN_PARAM_LOG) == 0) g_log = reinterpret_cast<HostLogFunc>(value);
  if (std::strcmp(key, PLN_PARAM_EXEC_CALLBACK) == 0) g_push = reinterpret_cast<HostExecCallbackFunc>(value);
}

void Log(Level level, std::string_view tag, std::string_view text) {
  HostLogFunc log = g_log;
  if (!log) return;
  std::string line = std::string(tag) + " " + std::string(text);
  log(static_cast<int>(level), line.c_str());
}

bool Push(const std::string& uid, std::u16string_view text) {
  HostExecCallbackFunc push = g_push;
  if (!push) return false;
  // The copy supplies the terminating NUL the host's C callback needs, which a string_view need
  // not have.
  std::u16string whole(text);
  push(uid.c_str(), whole.c_str());
  return true;
}

}  // namespace qorshell
