#ifndef QORSHELL_MODULE_H_
#define QORSHELL_MODULE_H_

// Helpers for a Qor Shell module in C++, part of the module kit: the
// request's arguments, text conversions, the answer, the host's log and
// pushes to the page. qor_add_module() compiles them into the module.
// Thread-safe: a module's actions run on many threads at once.
#include <pln_interface.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorshell {

// String member `name` of the request's arguments, a JSON object, as UTF-8;
// nothing when the arguments are no object, or the member is missing, not a
// string, or holds a NUL (which would end it early for any C function).
std::optional<std::string> ArgsMember(const PlnChar* args, const char* name);

// UTF-8 and UTF-16 (PlnChar's encoding); a sequence that cannot be
// converted becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Writes `text` as the call's answer (cut at PLN_MAX_ANSWER_UNITS).
void WriteAnswer(std::u16string_view text, PlnChar* answer, int32_t* answer_bytes);

// Answers that the call failed, and why, in a sentence for the app's
// developer: the answer is {"qorError":"<reason>"}, which the promise API
// (qor-shell.js) turns into a rejected promise with an Error naming the
// module, the action and the reason. A page using cef.message directly
// receives that JSON text.
void WriteError(std::string_view reason_utf8, PlnChar* answer, int32_t* answer_bytes);

// Call from PlnSetParam: keeps the host's callbacks ("LOG", "EXEC_CALLBACK").
void KeepHostCallback(const char* key, intptr_t value);

enum class Level { kInfo = 0, kWarning = 1, kError = 2 };
// A line in the host's daily log, "<tag> <text>"; nothing before the host
// handed over its LOG callback.
void Log(Level level, std::string_view tag, std::string_view text);

// Sends `text` to the page's callback for `uid`, as an answer would arrive;
// from any thread, at any time. False before the host handed over its
// EXEC_CALLBACK.
bool Push(const std::string& uid, std::u16string_view text);

}  // namespace qorshell

#endif  // QORSHELL_MODULE_H_
