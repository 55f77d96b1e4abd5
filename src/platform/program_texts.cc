/*
 * Holds the program's user-facing texts in two languages and picks one set per process. The choice
 * is kept in an atomic pointer and also in an environment variable, so a module that carries its
 * own copy of this code reads the same language on its first Texts call. ChooseTextLanguage maps a
 * setting and the user's language to a choice, UseTextLanguage publishes it, and Texts falls back
 * on the variable when nothing was published in this image.
 */
#include "platform/program_texts.h"

#include <atomic>

#include "base2/string_util.h"
#include "platform/process_environment.h"

namespace platform {
namespace {

// How the program tells the modules it loads (each with its own copy of
// this file) which texts it chose.
constexpr char kLanguageVariable[] = "QOR_LANGUAGE";

// Entries fill the members of ProgramTexts by position, so both tables must list their texts in
// the member order, entry for entry.
constexpr ProgramTexts kDesignTexts = {
    "确定要关闭客户端程序？",
    "提示",
    "程序出现运行故障，请关闭后重新启动！",
    "故障提示",
    "下载完成！",
    "下载失败！",
    "文件下载",
    "从下面选文件夹目录:",
    "选择",
    "取消",
    "无法显示页面",
    "本程序需要 Microsoft Edge WebView2 运行时，这台电脑上没有找到它（或版本过旧）。\n"
    "请从 https://go.microsoft.com/fwlink/p/?LinkId=2124703 下载并安装后，重新启动本程序。",
    "程序文件夹中缺少 WebView2Loader.dll，请重新安装本程序。",
    "程序文件夹中的 WebView2Loader.dll 已损坏，请重新安装本程序。",
    "无法创建浏览器数据文件夹（没有写入权限）。请把本程序安装到当前用户可以写入的文件夹，或以有权限的用户运行。\n"
    "数据文件夹：",
    "这台电脑上保留的 WebView2 运行时旧版本过多，浏览器引擎无法启动。请重新启动电脑（旧版本随之清除），"
    "或从 https://go.microsoft.com/fwlink/p/?LinkId=2124703 重新安装 WebView2 运行时，然后再启动本程序。\n数据文件夹：",
    "浏览器数据文件夹正被另一个以不同设置运行的程序使用。请关闭它后重新启动本程序。\n数据文件夹：",
    "浏览器引擎无法启动，错误代码 ",
    "请重新启动本程序；如果问题仍然存在，请从 https://go.microsoft.com/fwlink/p/?LinkId=2124703 重新安装 WebView2 "
    "运行时。",
};

constexpr ProgramTexts kEnglishTexts = {
    "Do you want to close the program?",
    "Close",
    "The program ran into a fault. Please close it and start it again.",
    "Program fault",
    "The download is complete.",
    "The download failed.",
    "Download",
    "Choose a folder below:",
    "Select",
    "Cancel",
    "The page cannot be shown",
    "This program needs the Microsoft Edge WebView2 runtime, which this computer does not have (or has in too old "
    "a version).\nDownload and install it from https://go.microsoft.com/fwlink/p/?LinkId=2124703, then start this "
    "program again.",
    "WebView2Loader.dll is missing from the program's folder. Please install the program again.",
    "WebView2Loader.dll in the program's folder is damaged. Please install the program again.",
    "The browser's data folder cannot be made (no permission to write). Install the program in a folder the user "
    "can write to, or run it as a user who may.\nData folder: ",
    "Too many older versions of the WebView2 runtime are kept on this computer for the browser engine to start. "
    "Restart the computer (which removes them), or install the runtime again from "
    "https://go.microsoft.com/fwlink/p/?LinkId=2124703, then start this program again.\nData folder: ",
    "Another program running with other settings is using the browser's data folder. Close it, then start this "
    "program again.\nData folder: ",
    "The browser engine could not start, error code ",
    "Please start the program again; if the problem stays, install the WebView2 runtime again from "
    "https://go.microsoft.com/fwlink/p/?LinkId=2124703.",
};

// Null until UseTextLanguage or the first Texts call; afterwards it points at one of the two
// constant tables, which live as long as the program.
std::atomic<const ProgramTexts*> g_texts{nullptr};

}  // namespace

const ProgramTexts& TextsIn(TextLanguage language) {
  return language == TextLanguage::kEnglish ? kEnglishTexts : kDesignTexts;
}

std::optional<TextLanguage> ChooseTextLanguage(const std::string& setting, const std::string& user_language) {
  // An empty setting keeps the design's texts, "en" forces English, and any value other than
  // "auto" gives nullopt so the caller can treat the setting as not understood.
  if (setting.empty()) return TextLanguage::kDesign;
  if (setting == "en") return TextLanguage::kEnglish;
  if (setting != "auto") return std::nullopt;
  // The design's texts are Chinese; every other language gets English.
  bool chinese = base2::EqualsIgnoreAsciiCase(std::string_view(user_language).substr(0, 2), "zh");
  return chinese ? TextLanguage::kDesign : TextLanguage::kEnglish;
}

void UseTextLanguage(TextLanguage language) {
  // Set in the process environment as well as in this image, so modules loaded afterwards take the
  // same language on their own first Texts call.
  SetProcessValue(kLanguageVariable, language == TextLanguage::kEnglish ? "en" : "zh");
  g_texts.store(&TextsIn(language));
}

const ProgramTexts& Texts() {
  const ProgramTexts* texts = g_texts.load();
  if (!texts) {
    // Any value other than "en", including an unset variable, gives the design's texts; threads
    // that race here each store the pointer they computed from the variable.
    texts = &TextsIn(ProcessValue(kLanguageVariable) == "en" ? TextLanguage::kEnglish : TextLanguage::kDesign);
    g_texts.store(texts);
  }
  return *texts;
}

}  // namespace platform
