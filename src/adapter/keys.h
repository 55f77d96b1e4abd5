#ifndef QOR_ADAPTER_KEYS_H_
#define QOR_ADAPTER_KEYS_H_

#include <string>

// The keys the browser acts on, decided apart from any engine.
namespace Qor {
namespace Adapter {

// Key codes as Windows names them; each engine maps its own to these.
constexpr int kKeyBackspace = 8;
constexpr int kKeyF5 = 116;
constexpr int kKeyF12 = 123;

// Before the page sees a key: true consumes it. Backspace outside a text
// field never navigates back.
bool ConsumeBeforePage(int key_code, bool is_key_down, bool focus_in_editable);

enum class KeyAction { kPass, kSwallow, kOpenDevTools };
// After the page: F12 opens the developer tools only when ShowDevTools is
// exactly "0"; F5 never reloads.
KeyAction DecideKey(int key_code, const std::string& show_dev_tools);

}  // namespace Adapter
}  // namespace Qor

#endif  // QOR_ADAPTER_KEYS_H_
