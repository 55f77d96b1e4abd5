// The picture tool: width and height of JPEG and PNG files.
#include <string>

#include "base2/text_convert.h"
#include "common/qor_core_plugin.h"
#include "picture_size.h"
#include "platform/logging.h"

namespace qor_plugin {
const char kModuleName[] = "vistel";
// The tag is empty, so the picture readers' log lines start without one.
const char kVersionTag[] = "";
}  // namespace qor_plugin

namespace {

void Init(const PlnChar*, std::u16string& answer) {
  LOG(INFO) << "【vistel::PlnOnProcessMessage】init.";
  answer += u"init ok.";
}

void GetWidthHeight(const PlnChar* args, std::u16string& answer) {
  qor_plugin::LogActionLine("getwh");
  // The path comes from the "res" member of the arguments as narrow system text, the form in which
  // the picture readers open it.
  std::optional<std::string> path = qor_plugin::ReadArgsMemberAsSystemText(args, "res");
  if (!path) {
    answer += u"获取文件名失败";
    return;
  }
  int width = 0;
  int height = 0;
  int result = GetPicWidthHeight(path->c_str(), &width, &height);
  // Sizes are written signed: a PNG field above 2^31-1 shows with a minus sign.
  answer += result == 0 ? PictureSizeText(width, height, Sign::kSigned) : PictureSizeFailureText(result);
}

void Destroy(const PlnChar*, std::u16string& answer) {
  LOG(INFO) << base2::Utf16ToUtf8(u"【vistel::PlnOnProcessMessage】destroy.");
  answer += u"destroy ok.";
}

// Action names and their handlers, given to the message entry point defined below.
const qor_plugin::PluginAction kActions[] = {
    {"init", &Init},
    {"getwh", &GetWidthHeight},
    {"destroy", &Destroy},
};

}  // namespace

QOR_PLUGIN_DEFINE_PROCESS_MESSAGE(kActions)
