/*
 * Drives the vistel module's getwh action, which reads a picture's width and height from PNG or
 * baseline JPEG headers and answers "W*H". The tests cover path rules and argument errors, the log
 * lines written when a header cannot be read, handle counts over many calls, and log lines written
 * by host and module threads at the same time. GetWH wraps the path in the JSON member "res" that
 * the action expects.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "base2/json_util.h"
#include "base2/text_convert.h"
#include "module_test_support.h"
#include "platform/logging.h"
#include "support/platform_facts.h"

namespace {

using namespace moduletest;

class VistelTest : public ModuleTest {
 protected:
  static std::u16string Ask(const std::string& action, const std::u16string& args) {
    return ModuleTest::Ask("vistel", action, args);
  }

  static std::u16string GetWH(const std::string& path) {
    base2::Json args = {{"res", path}};
    return Ask("getwh", base2::Utf8ToUtf16(base2::WriteJson(args)));
  }
};

TEST_F(VistelTest, ReadsPictureSizes) {
  EXPECT_EQ(GetWH(Write("photo.png", Png(640, 480))), u"640*480");
  EXPECT_EQ(GetWH(Write("photo.jpg", BaselineJpegWithExif(1024, 768))), u"1024*768");
  EXPECT_EQ(GetWH(Write("图片.png", Png(32, 16))), u"32*16");  // outside ASCII, inside the code page
  // The readers' numbers are signed: PNG fields past 2^31 keep their minus sign.
  EXPECT_EQ(GetWH(Write("huge.png", Png(0xFFFFFFFFu, 0x80000000u))), u"-1*-2147483648");
}

TEST_F(VistelTest, ProgressiveJpegHasNoBaselineFrame) {
  DailyLogTail log;
  // A progressive frame marker (0xc2) is logged once as unknown, and the search then fails on the
  // missing SOF0.
  EXPECT_EQ(GetWH(Write("progressive.jpg", ProgressiveJpeg(800, 600))), u"读取图片宽高失败");
  std::string text = log.Contents();
  EXPECT_EQ(CountOf(text, "[GetJPEGWidthHeight]:unknown id: 0xc2; length=17\\x0D\\x0A"), 1u) << text;
  EXPECT_LT(text.find("unknown id"), text.find("[GetJPEGWidthHeight]:can't find SOF0!\\x0D\\x0A")) << text;
}

TEST_F(VistelTest, PathRules) {
  Write("a.png", Png(5, 5));
  // ".png" exists on disk, so its rejection below comes from the name length alone.
  Write(".png", Png(4, 4));
  struct Case {
    std::string path;
    std::u16string answer;
  } cases[] = {
      {Write("upper.JPG", BaselineJpegWithExif(1, 1)), u"只支持jpg png"},
      {Write("long.jpeg", BaselineJpegWithExif(1, 1)), u"只支持jpg png"},
      {".png", u"文件名过短"},
      {"a.png", u"5*5"},
      {"pngpng", u"读取图片宽高失败"},
      {dir_.Child("missing.png"), u"读取图片宽高失败"},
      {Write("short.png", Png(9, 9).substr(0, 20)), u"读取图片宽高失败"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetWH(c.path), c.answer) << c.path;
}

TEST_F(VistelTest, TextFileNamedPngIsReadAtOffsets16To23) {
  DailyLogTail log;
  const std::string text = "This is plain text, not a picture at all.";
  uint32_t width = 0;
  uint32_t height = 0;
  // Fields are read big-endian from offsets 16 to 23. Here "xt, " gives 0x78742C20 = 2020879392
  // and "not " gives 0x6E6F7420 = 1852797984, both positive as ints.
  for (int i = 16; i < 20; ++i) width = (width << 8) | static_cast<uint8_t>(text[i]);
  for (int i = 20; i < 24; ++i) height = (height << 8) | static_cast<uint8_t>(text[i]);
  EXPECT_EQ(GetWH(Write("notes.png", text)),
            base2::Utf8ToUtf16(std::to_string(static_cast<int>(width)) + "*" + std::to_string(static_cast<int>(height))));
  // The reader logs a format error twice yet still answers with the numbers it read.
  EXPECT_EQ(CountOf(log.Contents(), "[GetPNGWidthHeight]:png format error\\x0A"), 2u);
}

TEST_F(VistelTest, ActionsAndArguments) {
  std::string png = Write("p.png", Png(2, 3));
  EXPECT_EQ(Ask("init", u""), u"init ok.");
  EXPECT_EQ(Ask("Destroy", u""), u"destroy ok.");
  EXPECT_EQ(Ask("GETWH", base2::Utf8ToUtf16(base2::WriteJson({{"res", png}}))), u"2*3");
  // A missing "res" member, a non-string value, text that is not JSON and a JSON array all give
  // the same answer.
  EXPECT_EQ(Ask("getwh", u"{\"path\":\"p.png\"}"), u"获取文件名失败");
  EXPECT_EQ(Ask("getwh", u"{\"res\":7}"), u"获取文件名失败");
  EXPECT_EQ(Ask("getwh", u"not json"), u"获取文件名失败");
  EXPECT_EQ(Ask("getwh", u"[\"res\"]"), u"获取文件名失败");
  EXPECT_EQ(Ask("unknown", u""), u"");
  EXPECT_EQ(Ask("\xC3\x8Dnit", u""), u"");  // a capital outside A to Z is not folded
}

TEST_F(VistelTest, ManyCallsLeaveNoFileOpen) {
  std::string png = Write("same.png", Png(640, 480));
  // The first 100 calls absorb any files the module opens once, so the count taken afterwards
  // measures only growth per call.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(GetWH(png), u"640*480");
  size_t before = testsupport::OpenHandleCount();
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(GetWH(png), u"640*480");
  // After 10000 further calls, at most 8 more handles may be open.
  EXPECT_LE(testsupport::OpenHandleCount(), before + 8);
}

TEST_F(VistelTest, ModuleAndHostLinesShareTheDailyFileWhole) {
  DailyLogTail log;
  std::string png = Write("shared.png", Png(1, 1));
  constexpr int kThreads = 4;
  constexpr int kPerThread = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&png] {
      for (int i = 0; i < kPerThread; ++i) {
        LOG(INFO) << "host line " << std::string(60, 'h');
        EXPECT_EQ(GetWH(png), u"1*1");
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::string text = log.Contents();
  // Four threads times 250 calls gives 1000 whole host lines and 1000 whole module lines; a torn
  // line would fail both counts.
  EXPECT_EQ(CountOf(text, "] host line " + std::string(60, 'h') + "\n"), size_t{kThreads * kPerThread});
  EXPECT_EQ(CountOf(text, "] 【vistel::PlnOnProcessMessage】getwh.\n"), size_t{kThreads * kPerThread});
  const std::regex line_start(R"(^\[\d{4}/\d{6}:(INFO|WARNING|ERROR|FATAL):[a-z_]+\(\d+\)\] )");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Lines that do not start with '[' are skipped as continuations; every other line must begin
    // with the full prefix.
    if (line.empty() || line[0] != '[') continue;  // the second half of a reader line with a path
    EXPECT_TRUE(std::regex_search(line, line_start)) << line;
  }
  // The module's banner went into the same file when the module was first loaded.
  EXPECT_NE(first_tail_->Contents().find("] ========QorCorePlugin.log starting===========\n"), std::string::npos);
  EXPECT_NE(first_tail_->Contents().find("] ==========shell.log starting=================\n"), std::string::npos);
}

}  // namespace
