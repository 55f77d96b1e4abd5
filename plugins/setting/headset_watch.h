#ifndef QOR_PLUGINS_SETTING_HEADSET_WATCH_H_
#define QOR_PLUGINS_SETTING_HEADSET_WATCH_H_

// The headset search and the watch that tells the page when the headset comes
// and goes: "1" or "0" through the host's EXEC_CALLBACK, under the uid the
// page gave to "init". Thread-safe.
#include <string>

namespace setting {

// The longest uid kept from a page; a longer one is refused (a warning line).
constexpr size_t kMaxCallbackUidBytes = 1024;

// Makes `uid` the uid the states are sent under, replacing the one before:
// a reloaded page calls "init" again with a uid of its own.
void SetCallbackUid(const std::string& uid);

// The search's report (narrow system text): the headset's class, description,
// maker and driver, "未找到耳麦设备", or "" when the devices cannot be listed
// (which leaves the last state as it was).
std::string FindHeadset();

// "globlecheck": flag "1" starts the watch (one watch at most; a watch still
// ending from an earlier stop is taken up again), anything else stops it
// and waits up to 10 s for it to end. Gives the answer, "1" or "0".
std::u16string GlobalCheck(const std::string& flag);

}  // namespace setting

#endif  // QOR_PLUGINS_SETTING_HEADSET_WATCH_H_
