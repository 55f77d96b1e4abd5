#ifndef QOR_PLUGINS_SETTING_WAV_CHECK_H_
#define QOR_PLUGINS_SETTING_WAV_CHECK_H_

#include <string>

namespace setting {

// Judges the recording at `path` (narrow system text) through check_audio,
// loaded for this check alone: "resCode:<code>,msg:<message>", or
// "dll加载失败" / "dll方法调用失败" when the library or its export is missing.
std::u16string WavCheck(const std::string& path);

// The message of a check_audio result code ("未定义的问题" for unknown ones).
const char16_t* WavCheckMessage(int code);

}  // namespace setting

#endif  // QOR_PLUGINS_SETTING_WAV_CHECK_H_
