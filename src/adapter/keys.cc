/*
 * Two stateless functions over Windows key codes, so they give the same answer for the same input
 * in any order of calls.
 */
#include "adapter/keys.h"

namespace Qor {
namespace Adapter {

bool ConsumeBeforePage(int key_code, bool is_key_down, bool focus_in_editable) {
  return is_key_down && key_code == kKeyBackspace && !focus_in_editable;
}

KeyAction DecideKey(int key_code, const std::string& show_dev_tools) {
  if (key_code == kKeyF12 && show_dev_tools == "0") return KeyAction::kOpenDevTools;
  if (key_code == kKeyF5) return KeyAction::kSwallow;
  return KeyAction::kPass;
}

}  // namespace Adapter
}  // namespace Qor
