/*
 * Runs the check_audio companion library's check_wav_process export on one recording and turns its
 * result code into the page's text. The library is loaded anew for each call and released through
 * its owning pointer when the function returns.
 */
#include "wav_check.h"

#include <memory>

#include "base2/text_convert.h"
#include "common/plugin_identity.h"
#include "platform/logging.h"
#include "shared/companion_library.h"

namespace setting {
namespace {

using CheckFunction = int (*)(const char* path, float* first, float* second, float* third, double factor);

}  // namespace

// The codes are the library's own; any code not listed, negative ones included, gets the
// undefined-problem text.
const char16_t* WavCheckMessage(int code) {
  switch (code) {
    case 0: return u"正常";
    case 0x7001: return u"无语音,或音量太小";
    case 0x7002: return u"语音长度过短";
    case 0x7003: return u"魔音";
    case 0x7004: return u"音频数据大于15秒，语音过长（仅android平台返回此错误码）";
    case 0x7007: return u"严重信噪比低";
    case 0x7008: return u"信噪比低";
    case 0x7011: return u"没有输入，请检测录音设备是否连接正常";
    case 0x7012: return u"截幅";
    case 0x7014: return u"有效语音过短";
    case 0x7022: return u"严重截幅";
    default: return u"未定义的问题";
  }
}

std::u16string WavCheck(const std::string& path) {
  std::string why;
  std::unique_ptr<platform::NativeLibrary> library = qor_module::LoadCompanionLibrary("check_audio", &why);
  if (!library) {
    LOG(ERROR) << qor_plugin::kVersionTag << "【setting::test】check_audio not loaded: " << why;
    return u"dll加载失败";
  }
  // Released on every path, also when the export is missing.
  auto check = reinterpret_cast<CheckFunction>(library->GetFunction("check_wav_process"));
  if (!check) return u"dll方法调用失败";
  auto cells = std::make_unique<float[]>(3);
  for (int i = 0; i < 3; ++i) cells[i] = 8.0f;
  // The three cells are filled before the call and handed over by address; their contents
  // afterwards are not read.
  int code = check(path.c_str(), &cells[0], &cells[1], &cells[2], -1.0);
  // Example: code 0x7002 gives "resCode:28674,msg:" followed by that code's message.
  return u"resCode:" + base2::Utf8ToUtf16(std::to_string(code)) + u",msg:" + WavCheckMessage(code);
}

}  // namespace setting
