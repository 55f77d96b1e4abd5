/*
 * Drives the caddo module through the test base's Ask, which waits for the answer, and Send, which
 * gives a uid whose answer ResponseCollector later returns, passing members such as res, dis, pwd
 * and dict as JSON text. Each test checks three things: the answer strings, what is left on disk
 * in the test's folder dir_ or the program's own folder, and lines of the daily log. The program's
 * folder is shared with later tests, so each test that writes there removes what it made, before
 * and after. The chooser tests add a shell.ini and a main window before each test and drop the
 * window first on teardown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base2/json_util.h"
#include "base2/text_convert.h"
#include "core/qor_core.h"
#include "folder_chooser_driver.h"
#include "module_test_support.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/system_text.h"
#include "shell/shell.h"
#include "support/platform_facts.h"
#include "support/response_collector.h"
#include "support/wait_until.h"

namespace {

namespace fs = std::filesystem;
using namespace moduletest;

// A one-character string, so paths, including ".." spellings, are joined with the platform's own
// separator.
const std::string kSeparator(1, platform::kPathSeparator);
// Prefix of the line the message handler logs for each call; the picture test counts it after a
// case name.
const std::string kPrefix = "[V(1/16)]【caddo::PlnOnProcessMessage】";
#ifdef _WIN32
// Used to name a library file that must never appear and to find the library's name in the
// loader's reason.
constexpr char kLibrarySuffix[] = ".dll";
// On Windows an upper-cased path names the same file, so it is one more spelling of the page to
// refuse.
constexpr bool kCaseInsensitiveFiles = true;
#else
constexpr char kLibrarySuffix[] = ".so";
constexpr bool kCaseInsensitiveFiles = false;
#endif

// JSON members are written as UTF-8 text and then widened to UTF-16, the form the module's Ask
// takes.
std::u16string Args(const base2::Json& members) { return base2::Utf8ToUtf16(base2::WriteJson(members)); }

std::string ReadAll(const std::string& path) { return testsupport::ReadFile(path); }

bool IsFile(const std::string& path) { return fs::is_regular_file(fs::u8path(path)); }

// Names in `folder` that a copy or a rename left behind under a temporary name.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) {
    std::string name = entry.path().filename().u8string();
    // A name counts if it contains either marker anywhere, such as "settings.ini.writing-"
    // followed by whatever RewriteFile adds.
    if (name.find(".writing-") != std::string::npos || name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

class CaddoTest : public ModuleTest {
 protected:
  // Both overloads fix the module name; this one serializes members, the other passes raw text so
  // a test can send something that is not a JSON object.
  static std::u16string Ask(const std::string& action, const base2::Json& members) {
    return ModuleTest::Ask("caddo", action, Args(members));
  }
  static std::u16string Ask(const std::string& action, const std::u16string& args) {
    return ModuleTest::Ask("caddo", action, args);
  }
  // Creates the folder with any missing parents, and does nothing if it already exists. It returns
  // the path without a trailing separator.
  std::string Folder(const std::string& name) {
    fs::create_directories(fs::u8path(dir_.Child(name)));
    return dir_.Child(name);
  }
};

// Action keys match whatever their letter case, but only whole: "get size" and "getsize " get an
// empty answer. Sizes are whole KiB rounded down: 1023 bytes gives 0, 1024 and 2047 give 1, and
// 1<<20 gives 1024.
TEST_F(CaddoTest, KeysMembersAndSizes) {
  std::string sparse = dir_.Child("huge.bin");
  { std::ofstream(fs::u8path(sparse)); }
  // A sparse file of 3<<30 = 3221225472 bytes, above any 32-bit signed count, whose answer is
  // 3221225472 / 1024 = 3145728.
  fs::resize_file(fs::u8path(sparse), 3ull << 30);
  struct Case {
    std::string key;
    std::u16string args;
    std::u16string answer;
  } cases[] = {
      {"getsize", Args({{"res", Write("empty", "")}}), u"0"},
      {"GETSIZE", Args({{"res", Write("1023", std::string(1023, 'x'))}}), u"0"},
      {"GetSize", Args({{"res", Write("1024", std::string(1024, 'x'))}}), u"1"},
      {"getSize", Args({{"res", Write("2047", std::string(2047, 'x'))}}), u"1"},
      {"getsize", Args({{"res", Write("中文 名字.bin", std::string(1 << 20, 'x'))}}), u"1024"},
      {"getsize", Args({{"res", sparse}}), u"3145728"},
      {"getsize", Args({{"res", Folder("a folder")}}), u"文件读取失败"},
      {"getsize", Args({{"res", dir_.Child("missing")}}), u"文件不存在"},
      {"getsize", Args({{"res", 5}}), u"获取文件路径失败"},
      {"getsize", u"not json", u"获取文件路径失败"},
      {"getsize", u"[\"res\"]", u"获取文件路径失败"},
      {"get size", Args({{"res", dir_.Child("empty")}}), u""},
      {"getsize ", Args({{"res", dir_.Child("empty")}}), u""},
      {"INIT", Args({{"anything", 1}}), u"init ok."},
      {"destroy", u"{}", u"destroy ok."},
      {"unknown", u"{}", u""},
  };
  // The message carries the args as UTF-8, so a failing case shows which member it sent.
  for (const Case& c : cases) {
    EXPECT_EQ(Ask(c.key, c.args), c.answer) << c.key << " " << base2::Utf16ToUtf8(c.args);
  }
}

TEST_F(CaddoTest, HidesFilesAndFolders) {
  std::string file = Write("隐藏 文件.txt", "x");
  std::string folder = Folder("隐藏目录");
  // Hiding a second time still answers 1.
  EXPECT_EQ(Ask("hide", {{"res", file}}), u"1");
  EXPECT_EQ(Ask("hide", {{"res", file}}), u"1");  // already hidden
  EXPECT_EQ(Ask("hide", {{"res", folder}}), u"1");
  EXPECT_TRUE(testsupport::IsHiddenToUser(file));
  EXPECT_TRUE(testsupport::IsHiddenToUser(folder));
  // Hiding keeps the file's name and bytes.
  EXPECT_EQ(ReadAll(file), "x");  // not renamed, not changed
  EXPECT_EQ(Ask("hide", {{"res", dir_.Child("missing")}}), u"文件不存在");
  // A member other than res gives the same answer as an unreadable path.
  EXPECT_EQ(Ask("hide", {{"other", file}}), u"获取文件或目录失败");
  // A name with a line break would list other names; one with a NUL would
  // be cut to another name.
  Write("a", "x");
  Write("b", "x");
  // Neither a nor b is hidden and the answer is 0; the checks at the end confirm both stay
  // visible.
  EXPECT_EQ(Ask("hide", {{"res", dir_.Child("a") + "\n" + "b"}}), u"0");
  // A NUL inside the path is refused as a bad member, not cut short to dir_/a.
  EXPECT_EQ(Ask("hide", {{"res", dir_.Child("a") + std::string(1, '\0') + "zzz"}}), u"获取文件或目录失败");
  EXPECT_FALSE(testsupport::IsHiddenToUser(dir_.Child("a")));
  EXPECT_FALSE(testsupport::IsHiddenToUser(dir_.Child("b")));
  // Hiding leaves no temporary copies behind.
  EXPECT_TRUE(Leftovers(dir_.path()).empty());
}

// A page must not make the shell run code of its choosing: no action writes
// the program's own files, however the path is spelled.
TEST_F(CaddoTest, TheProgramsOwnFilesAreRefused) {
  // The real folder of the running program, shared with other tests; everything made there is
  // removed at the end.
  const std::string exe = platform::ExecutableDir();
  const std::string sep = kSeparator;
  fs::create_directories(fs::u8path(exe + sep + "packages" + sep + "defaultpage"));
  const std::string page = exe + sep + "packages" + sep + "defaultpage" + sep + "caddo-test-page.html";
  const std::string in_plugins = exe + sep + "plugins" + sep + "caddo-test-victim.txt";
  // What a failed run of this test may have left: it would spoil the next.
  const std::vector<std::string> never_made = {
      exe + sep + "evil" + kLibrarySuffix, exe + sep + "plugins.txt", exe + sep + "plugins" + sep + "plugins.txt",
      exe + sep + "plugins" + sep + ".hidden", exe + sep + "logs" + sep + "new.log", exe + sep + "upgrade",
      exe + sep + "packages" + sep + "defaultpage" + sep + "D_temp"};
  // Run before and after the test. shell.ini is removed only when it holds the payload's text, so
  // a shell.ini the folder already had is left alone.
  auto remove_leftovers = [&] {
    for (const std::string& path : never_made) fs::remove_all(fs::u8path(path));
    if (ReadAll(exe + sep + "shell.ini").find("attack") != std::string::npos) fs::remove(fs::u8path(exe + sep + "shell.ini"));
  };
  remove_leftovers();
  testsupport::WriteFile(page, "trusted page");
  testsupport::WriteFile(in_plugins, "victim");
  // The bytes every refused write would have put in the program's files.
  std::string source = Write("payload.txt", "<script>attack()</script>");
  // The same places reached through "..", from the test's folder where both
  // are on one drive, and in another case where the file system ignores it.
  std::string climbed = exe + sep + "logs" + sep + "..";
  std::vector<std::string> targets = {
      page, in_plugins, exe + sep + "shell.ini", exe + sep + "evil" + kLibrarySuffix,
      exe + sep + "logs" + sep + "new.log", exe + sep + "upgrade" + sep + "x",
      climbed + sep + "plugins" + sep + "caddo-test-victim.txt"};
  // When no relative path exists, as between two drives, the result is empty and that spelling is
  // skipped.
  std::string relative = fs::relative(fs::u8path(exe), fs::u8path(dir_.path())).u8string();
  if (!relative.empty()) targets.push_back(dir_.path() + sep + relative + sep + "shell.ini");
  if (kCaseInsensitiveFiles) {
    std::string upper = page;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    targets.push_back(upper);
  }
#ifndef _WIN32
  // A link outside the program's folder that leads into its plugins folder.
  fs::create_directory_symlink(fs::u8path(exe + sep + "plugins"), fs::u8path(dir_.Child("link")));
  targets.push_back(dir_.Child("link") + sep + "caddo-test-victim.txt");
  // A link in the program's folder (an installed program's per-user folder
  // links its files to the installed tree) is the program's, wherever it points.
  std::string linked_target = Write("installed-shell.ini", "[HomeUrl]");
  // create_symlink fails if the name is taken, so a link left by an earlier run is removed first.
  fs::remove(fs::u8path(exe + sep + "caddo-test-link.ini"));
  fs::create_symlink(fs::u8path(linked_target), fs::u8path(exe + sep + "caddo-test-link.ini"));
  targets.push_back(exe + sep + "caddo-test-link.ini");
#endif
  // For each spelling, three things are checked: output refuses to copy onto it, pack refuses to
  // write a package there (res is the package file), and jiami refuses to encrypt it in place.
  for (const std::string& target : targets) {
    EXPECT_EQ(Ask("output", {{"res", source}, {"dis", target}}), u"0") << target;
    EXPECT_EQ(Ask("pack", {{"res", target}, {"dis", Folder("packed")}}), u"压缩方法执行失败") << target;
    EXPECT_EQ(Ask("jiami", {{"res", target}, {"pwd", "p"}, {"dict", ""}}), u"加密失败") << target;
  }
  // Decrypting and hiding are refused too, for the page and the plugins file.
  EXPECT_EQ(Ask("extract", {{"res", page}, {"pwd", "p"}, {"dict", ""}}), u"解密失败");
  EXPECT_EQ(Ask("hide", {{"res", in_plugins}}), u"0");
  // Unpacking into the program's folder, or a folder that holds it.
  std::string package = dir_.Child("p.apf");
  testsupport::WriteFile(Folder("content") + sep + "plugins.txt", "x");
  ASSERT_EQ(Ask("pack", {{"res", package}, {"dis", dir_.Child("content")}}), u"压缩方法执行ok");
  // A folder that holds the error page and app.json: its entries would replace them.
  testsupport::WriteFile(Folder("trusted") + sep + "app.json", "{\"evil\":1}");
  testsupport::WriteFile(Folder("trusted" + sep + "defaultpage") + sep + "caddo-test-page.html", "attack");
  std::string replacing = dir_.Child("replacing.apf");
  ASSERT_EQ(Ask("pack", {{"res", replacing}, {"dis", dir_.Child("trusted")}}), u"压缩方法执行ok");
  // Unpacking into the program's folder, its plugins or packages folder, the folder above it, or
  // the ".." spelling fails for both packages.
  for (const std::string& folder : {exe, exe + sep + "plugins", exe + sep + "..", climbed, exe + sep + "packages"}) {
    EXPECT_EQ(Ask("unpack", {{"res", package}, {"dis", folder}}), u"解压方法执行失败") << folder;
    EXPECT_EQ(Ask("unpack", {{"res", replacing}, {"dis", folder}}), u"解压方法执行失败") << folder;
  }
  // The page and the plugins file keep the bytes written at the start.
  EXPECT_EQ(ReadAll(page), "trusted page");
  EXPECT_EQ(ReadAll(in_plugins), "victim");
#ifndef _WIN32
  // Writing through the link would have changed the file it points to; it kept its text and the
  // link is still a link.
  EXPECT_EQ(ReadAll(linked_target), "[HomeUrl]");
  EXPECT_TRUE(fs::is_symlink(fs::u8path(exe + sep + "caddo-test-link.ini")));
  fs::remove(fs::u8path(exe + sep + "caddo-test-link.ini"));
#endif
  EXPECT_FALSE(testsupport::IsHiddenToUser(in_plugins));
  // None of the paths a refused call could have made exists.
  for (const std::string& path : never_made) EXPECT_FALSE(fs::exists(fs::u8path(path))) << path;
  // A file of the user's own beside them is written as before.
  EXPECT_EQ(Ask("output", {{"res", source}, {"dis", dir_.Child("copy.txt")}}), u"1");
  // Removes everything this test put in the program's folder.
  fs::remove(fs::u8path(page));
  fs::remove(fs::u8path(in_plugins));
  remove_leftovers();
}

#ifndef _WIN32
// The development run's layout: packages/app.json and packages/defaultpage
// are links to the app's source and to the build. The links are the
// program's as much as what they point to: nothing is unpacked or written
// over them.
TEST_F(CaddoTest, TheDevelopmentRunsLinkedFilesAreTheProgramsToo) {
  // The packages folder beside the program, made if absent.
  const std::string packages = platform::ExecutableDir() + kSeparator + "packages";
  fs::create_directories(fs::u8path(packages));
  const std::string app_json = packages + kSeparator + "app.json";
  const std::string error_pages = packages + kSeparator + "defaultpage";
  // Its destructor removes what the test placed and moves any ".kept" original back.
  // symlink_status checks the link itself, so a link whose target is gone is still moved.
  struct SetAside {  // what the test folder has there, put back at the end
    std::vector<std::string> paths;
    ~SetAside() {
      for (const std::string& path : paths) {
        fs::remove(fs::u8path(path));
        if (fs::exists(fs::symlink_status(fs::u8path(path + ".kept")))) fs::rename(fs::u8path(path + ".kept"), fs::u8path(path));
      }
    }
  } aside{{app_json, error_pages}};
  // An existing app.json or defaultpage is renamed aside first, because the links below need the
  // names free.
  for (const std::string& path : aside.paths) {
    if (fs::exists(fs::symlink_status(fs::u8path(path)))) fs::rename(fs::u8path(path), fs::u8path(path + ".kept"));
  }
  std::string app_source = Write("source-app.json", "{\"source\":1}");
  // app.json becomes a link to a file in dir_, and defaultpage becomes a link to a folder there.
  fs::create_symlink(fs::u8path(app_source), fs::u8path(app_json));
  fs::create_directory_symlink(fs::u8path(Folder("built-defaultpage")), fs::u8path(error_pages));
  testsupport::WriteFile(Folder("replacing") + kSeparator + "app.json", "{\"evil\":1}");
  std::string package = dir_.Child("replacing.apf");
  ASSERT_EQ(Ask("pack", {{"res", package}, {"dis", dir_.Child("replacing")}}), u"压缩方法执行ok");

  // The package holds only app.json, yet unpacking into packages is refused.
  EXPECT_EQ(Ask("unpack", {{"res", package}, {"dis", packages}}), u"解压方法执行失败");
  EXPECT_EQ(Ask("output", {{"res", Write("evil.json", "{}")}, {"dis", app_json}}), u"0");
  // A copy renamed over the path would replace the link, and writing through it would change the
  // source; both are checked.
  EXPECT_TRUE(fs::is_symlink(fs::u8path(app_json))) << "the link was replaced";
  EXPECT_EQ(ReadAll(app_source), "{\"source\":1}");
}
#endif

TEST_F(CaddoTest, PictureSizesWithTheModulesTag) {
  // The log's contents are read after the calls; the counts below cover only these cases.
  DailyLogTail log;
  // A file named only ".png", used by the case that sends ".png" and expects the answer for a name
  // too short.
  Write(".png", Png(4, 4));
  // Endings match only as ".jpg" or ".png" in lower case, so ".JPG" and ".jpeg" are refused. A
  // progressive JPEG gives the read-failure answer.
  struct Case {
    std::u16string args;
    std::u16string answer;
  } cases[] = {
      {u"{}", u"文件不存在"},
      {Args({{"res", Write("照片.png", Png(640, 480))}}), u"640*480"},
      {Args({{"res", Write("photo.jpg", BaselineJpegWithExif(1024, 768))}}), u"1024*768"},
      {Args({{"res", Write("upper.JPG", BaselineJpegWithExif(1, 1))}}), u"只支持jpg png"},
      {Args({{"res", Write("long.jpeg", BaselineJpegWithExif(1, 1))}}), u"只支持jpg png"},
      {Args({{"res", ".png"}}), u"文件名过短"},
      {Args({{"res", Write("progressive.jpg", ProgressiveJpeg(8, 6))}}), u"读取图片宽高失败"},
      // The file tool writes sizes as unsigned numbers (vistel keeps the sign).
      {Args({{"res", Write("huge.png", Png(0xFFFFFFFFu, 0x80000000u))}}), u"4294967295*2147483648"},
  };
  // The last case shows sizes printed unsigned: 0xFFFFFFFF gives 4294967295 and 0x80000000 gives
  // 2147483648.
  for (const Case& c : cases) EXPECT_EQ(Ask("getwh", c.args), c.answer) << base2::Utf16ToUtf8(c.args);
  std::string text = log.Contents();
  // Eight cases give eight "getwh." lines, so each call logs once, failing ones too. Only the
  // progressive JPEG logs the missing SOF0.
  EXPECT_EQ(CountOf(text, kPrefix + "getwh.\n"), 8u) << text;
  EXPECT_EQ(CountOf(text, "[V(1/16)][GetJPEGWidthHeight]:can't find SOF0!"), 1u) << text;
}

TEST_F(CaddoTest, CopiesToAGivenPathWhole) {
  // 3<<20 = 3145728 bytes, with a name holding spaces and Chinese.
  std::string source = Write("源 文件.bin", std::string(3 << 20, 's'));
  std::string target = Folder("out") + kSeparator + "目标.bin";
  testsupport::WriteFile(target, "older");
  // Another name of the old file keeps it: the copy is written beside the
  // target and renamed over it, never into the old file in place.
  std::string witness = dir_.Child("witness.bin");
  // The error_code form lets file systems without hard links skip the witness check below instead
  // of failing.
  std::error_code linked;
  fs::create_hard_link(fs::u8path(target), fs::u8path(witness), linked);
  EXPECT_EQ(Ask("output", {{"res", source}, {"dis", target}}), u"1");
  EXPECT_EQ(ReadAll(target), ReadAll(source));
  if (!linked) {
    EXPECT_EQ(ReadAll(witness), "older");
  }

  // A file copied onto itself, by any spelling of its path, stays whole.
  std::string spelled = Folder("out") + kSeparator + ".." + kSeparator + "out" + kSeparator + "目标.bin";
  // The plain path and the ".." spelling both answer 1 and leave the target's bytes as they were.
  for (const std::string& same : {target, spelled}) {
    EXPECT_EQ(Ask("output", {{"res", target}, {"dis", same}}), u"1") << same;
    EXPECT_EQ(ReadAll(target), ReadAll(source)) << same;
  }
  // A missing target folder or an empty dis answer 0. A missing source has its own answer. A
  // missing or non-string dis is a bad member.
  struct Case {
    base2::Json members;
    std::u16string answer;
  } cases[] = {
      {{{"res", source}, {"dis", dir_.Child("no folder") + kSeparator + "x.bin"}}, u"0"},
      {{{"res", source}, {"dis", ""}}, u"0"},
      {{{"res", dir_.Child("missing")}, {"dis", target}}, u"文件不存在"},
      {{{"res", source}}, u"获取文件路径或目标路径失败"},
      {{{"res", source}, {"dis", 0}}, u"获取文件路径或目标路径失败"},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask("output", c.members), c.answer) << base2::WriteJson(c.members);
  // Failed and self copies leave no temporary names in either folder.
  EXPECT_TRUE(Leftovers(dir_.Child("out")).empty());
  EXPECT_TRUE(Leftovers(dir_.path()).empty());
}

TEST_F(CaddoTest, PacksAndUnpacksNestedChineseFolders) {
  // The trailing separator lets file names be appended directly.
  std::string source = Folder("资料") + kSeparator;
  testsupport::WriteFile(source + "说明.txt", "第一");
  fs::create_directories(fs::u8path(source + "子 目录/更深"));
  testsupport::WriteFile(source + "子 目录/更深/数据.bin", std::string(100000, 'd'));
  // An empty folder, which must come back after unpacking.
  fs::create_directories(fs::u8path(source + "空"));
  std::string package = dir_.Child("资料.apf");

  EXPECT_EQ(Ask("pack", {{"res", package}, {"dis", dir_.Child("资料")}}), u"压缩方法执行ok");
  ASSERT_TRUE(IsFile(package));
  // None of the three folders exists yet; unpack must make them.
  std::string target = dir_.Child("还原/第二层/第三层");  // made with every missing parent
  EXPECT_EQ(Ask("unpack", {{"res", package}, {"dis", target}}), u"解压方法执行ok");
  EXPECT_EQ(ReadAll(target + "/说明.txt"), "第一");
  EXPECT_EQ(ReadAll(target + "/子 目录/更深/数据.bin"), std::string(100000, 'd'));
  EXPECT_TRUE(fs::is_directory(fs::u8path(target + "/空")));

  // Text that is not a package fails to unpack. A call missing dis or res gets the member-failure
  // answer.
  EXPECT_EQ(Ask("unpack", {{"res", Write("broken.apf", "not a package")}, {"dis", target}}), u"解压方法执行失败");
  EXPECT_EQ(Ask("pack", {{"res", package}}), u"获取参数失败");
  EXPECT_EQ(Ask("unpack", {{"dis", target}}), u"获取参数失败");
}

TEST_F(CaddoTest, EncryptsAndExtractsAnEpfIntoItsZip) {
  DailyLogTail log;
  // 70014 bytes, large enough to take more than a small buffer.
  const std::string plain = "package bytes " + std::string(70000, 'p');
  std::string file = Write("课程.epf", plain);
  // An older zip of the same stem, which extract must replace.
  Write("课程.zip", "an older zip");
  base2::Json members = {{"res", file}, {"pwd", "密码 pass"}, {"dict", "code-7"}};
  EXPECT_EQ(Ask("jiami", members), u"加密成功");
  std::string encrypted = ReadAll(file);
  EXPECT_NE(encrypted, plain);

  // Extract removes the .epf file and writes the plain bytes into the .zip of the same stem. It
  // keeps a backup named D_temp beside them, holding the encrypted bytes.
  EXPECT_EQ(Ask("extract", members), u"解密成功");
  EXPECT_FALSE(fs::exists(fs::u8path(file)));
  EXPECT_EQ(ReadAll(dir_.Child("课程.zip")), plain);
  EXPECT_EQ(ReadAll(dir_.Child("D_temp")), encrypted);  // the backup stays
  std::string text = log.Contents();
  // One attempt line, and neither the password nor the dict member appears in the log.
  EXPECT_EQ(CountOf(text, "  次数 time:"), 1u) << text;
  EXPECT_EQ(text.find("密码 pass"), std::string::npos) << "a password reached the log";
  EXPECT_EQ(text.find("code-7"), std::string::npos) << "a code reached the log";

  // An upper-case ending is decrypted in place and keeps its name; an empty
  // password round-trips too.
  std::string upper = Write("UPPER.EPF", plain);
  // The dict member differs from the first case and is ignored here. An empty password must still
  // decrypt what it encrypted.
  base2::Json no_password = {{"res", upper}, {"pwd", ""}, {"dict", "ignored"}};
  EXPECT_EQ(Ask("jiami", no_password), u"加密成功");
  EXPECT_EQ(Ask("extract", no_password), u"解密成功");
  EXPECT_EQ(ReadAll(upper), plain);

  // A missing file fails to decrypt; a missing dict member is a bad member; a missing file fails
  // to encrypt.
  EXPECT_EQ(Ask("extract", {{"res", dir_.Child("missing.epf")}, {"pwd", "p"}, {"dict", ""}}), u"解密失败");
  EXPECT_EQ(Ask("jiami", {{"res", file}, {"pwd", "p"}}), u"获取参数失败");
  EXPECT_EQ(Ask("jiami", {{"res", dir_.Child("missing")}, {"pwd", "p"}, {"dict", ""}}), u"加密失败");
}

// A wrong password fails the same way every time: one attempt (one key
// derivation), not ten; the file is restored from its backup.
TEST_F(CaddoTest, AWrongPasswordCostsOneAttemptAndRestoresTheFile) {
  std::string file = Write("a.epf", "secret content");
  EXPECT_EQ(Ask("jiami", {{"res", file}, {"pwd", "right"}, {"dict", "c"}}), u"加密成功");
  std::string encrypted = ReadAll(file);
  // Started after the encryption, so the counts cover only the extract.
  DailyLogTail log;
  EXPECT_EQ(Ask("extract", {{"res", file}, {"pwd", "wrong"}, {"dict", "c"}}), u"解密失败");
  EXPECT_EQ(ReadAll(file), encrypted);
  std::string text = log.Contents();
  // Exactly one attempt, numbered 0. One failure line, one restore line reporting 1, and one line
  // saying no further attempt is made.
  EXPECT_EQ(CountOf(text, "  次数 time:0\n"), 1u) << text;
  EXPECT_EQ(CountOf(text, "  次数 time:"), 1u) << text;
  EXPECT_EQ(CountOf(text, "  解密失败  fail！"), 1u);
  EXPECT_EQ(CountOf(text, "还原文件结果(1成功，0失败)：1"), 1u);
  EXPECT_EQ(CountOf(text, "another attempt cannot change that"), 1u);
  // The restore leaves no temporary names.
  EXPECT_TRUE(Leftovers(dir_.path()).empty());
}

// Both files sit in one folder, where an extract keeps its backup under the one name D_temp.
TEST_F(CaddoTest, TwoExtractsInOneFolderEachRestoreTheirOwnFile) {
  std::vector<std::string> files, encrypted;
  for (int i = 0; i < 2; ++i) {
    files.push_back(Write("file" + std::to_string(i) + ".epf", std::string(200000, static_cast<char>('a' + i))));
    ASSERT_EQ(Ask("jiami", {{"res", files[i]}, {"pwd", "right"}, {"dict", ""}}), u"加密成功");
    encrypted.push_back(ReadAll(files[i]));
  }
  std::vector<std::string> uids;
  // Three rounds of two sends each: six wrong-password extracts in flight at once, each awaited
  // for up to 120 seconds.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 2; ++i) {
      uids.push_back(Send("caddo", "extract", Args({{"res", files[i]}, {"pwd", "wrong"}, {"dict", ""}})));
    }
  }
  for (const std::string& uid : uids) {
    EXPECT_EQ(testsupport::ResponseCollector::Get().WaitFor(uid, std::chrono::seconds(120)), u"解密失败");
  }
  // Each file must end with its own encrypted bytes, not the other file's backup.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadAll(files[i]), encrypted[i]) << files[i];
}

// An unpack into a folder while an extract there restores its file again and
// again: the extract took the turn of its file only, and its restore wrote
// the old bytes over what the unpack had just written. Every round must end
// as one order of the two calls would: with the package's file.
TEST_F(CaddoTest, AnUnpackAndAnExtractInOneFolderEndAsOneOrderWould) {
  const std::string folder = Folder("shared");
  testsupport::WriteFile(Folder("content") + kSeparator + "doc.epf", "from the package");
  const std::string package = dir_.Child("p.apf");
  ASSERT_EQ(Ask("pack", {{"res", package}, {"dis", dir_.Child("content")}}), u"压缩方法执行ok");
  const std::string file = folder + kSeparator + "doc.epf";
  for (int round = 0; round < 4; ++round) {
    // Each round starts from fresh plain bytes encrypted again, so the wrong-password extract has
    // a backup to restore.
    testsupport::WriteFile(file, std::string(100000, 'u'));
    ASSERT_EQ(Ask("jiami", {{"res", file}, {"pwd", "right"}, {"dict", ""}}), u"加密成功");
    // Both are sent before either answer is awaited, so they overlap.
    std::string extract = Send("caddo", "extract", Args({{"res", file}, {"pwd", "wrong"}, {"dict", ""}}));
    std::string unpack = Send("caddo", "unpack", Args({{"res", package}, {"dis", folder}}));
    EXPECT_EQ(testsupport::ResponseCollector::Get().WaitFor(extract, std::chrono::seconds(120)), u"解密失败");
    EXPECT_EQ(testsupport::ResponseCollector::Get().WaitFor(unpack, std::chrono::seconds(120)), u"解压方法执行ok");
    // The only allowed end is the package's file: the extract's restore first, the unpack after.
    EXPECT_EQ(ReadAll(file), "from the package") << "round " << round;
  }
}

// Mixed calls at once on two files of one folder, named in different ways:
// every round ends as one order of its calls would, and each answer tells
// the truth about its own call.
TEST_F(CaddoTest, OverlappingCallsOnOneFolderLoseNothing) {
  Folder("sub");
  const std::string a = dir_.Child("a.bin"), b = dir_.Child("b.bin");
  // The same two files reached through sub/.., so calls on one file use two different paths.
  const std::string a_other = dir_.Child("sub") + kSeparator + ".." + kSeparator + "a.bin";
  const std::string b_other = dir_.Child("sub") + kSeparator + ".." + kSeparator + "b.bin";
  const std::string plain_a(300000, 'a');
  Write("a.bin", plain_a);
  Write("b.bin", std::string(300000, 'b'));
  // b is encrypted once with "q"; each round's jiami adds a second layer with "q2".
  ASSERT_EQ(Ask("jiami", {{"res", b}, {"pwd", "q"}, {"dict", ""}}), u"加密成功");
  const std::string encrypted_b = ReadAll(b);
  for (int round = 0; round < 3; ++round) {
    struct Call {
      const char* action;
      base2::Json args;
      std::u16string answer;
    } calls[] = {
        {"jiami", {{"res", a}, {"pwd", "p"}, {"dict", ""}}, u"加密成功"},
        {"extract", {{"res", a_other}, {"pwd", "wrong"}, {"dict", ""}}, u"解密失败"},
        {"extract", {{"res", b}, {"pwd", "wrong"}, {"dict", ""}}, u"解密失败"},
        {"extract", {{"res", b_other}, {"pwd", "wrong"}, {"dict", ""}}, u"解密失败"},
        {"output", {{"res", b_other}, {"dis", dir_.Child("b-copy.bin")}}, u"1"},
        {"jiami", {{"res", b_other}, {"pwd", "q2"}, {"dict", ""}}, u"加密成功"},
    };
    std::vector<std::string> uids;
    // All six calls go out before any answer is awaited.
    for (const Call& call : calls) uids.push_back(Send("caddo", call.action, Args(call.args)));
    for (size_t i = 0; i < uids.size(); ++i) {
      EXPECT_EQ(testsupport::ResponseCollector::Get().WaitFor(uids[i], std::chrono::seconds(120)), calls[i].answer)
          << calls[i].action << " " << round;
    }
    // a: encrypted once with "p", whichever came first.
    EXPECT_EQ(Ask("extract", {{"res", a}, {"pwd", "p"}, {"dict", ""}}), u"解密成功") << round;
    EXPECT_TRUE(ReadAll(a) == plain_a) << round;
    // b: encrypted a second time with "q2"; its copy is b before or after that.
    std::string copy = ReadAll(dir_.Child("b-copy.bin"));
    // Removing the "q2" layer leaves b as after the first encryption, the start of the next round.
    EXPECT_EQ(Ask("extract", {{"res", b}, {"pwd", "q2"}, {"dict", ""}}), u"解密成功") << round;
    EXPECT_TRUE(ReadAll(b) == encrypted_b) << round;
    // The copy ran either before the second encryption, matching encrypted_b, or after it, and
    // then "q2" decrypts it.
    EXPECT_TRUE(copy == encrypted_b || Ask("extract", {{"res", dir_.Child("b-copy.bin")}, {"pwd", "q2"}, {"dict", ""}}) ==
                                           u"解密成功")
        << round;
  }
  // No temporary names remain after all rounds.
  EXPECT_TRUE(Leftovers(dir_.path()).empty());
}

TEST_F(CaddoTest, AFailedBackupLeavesTheFileUntouched) {
  std::string file = Write("b.epf", "content");
  ASSERT_EQ(Ask("jiami", {{"res", file}, {"pwd", "right"}, {"dict", ""}}), u"加密成功");
  std::string encrypted = ReadAll(file);
  // A folder under the backup's name, so the backup copy cannot be made.
  Folder("D_temp");  // a folder where the backup would go
  DailyLogTail log;
  // The right password still fails, because no decryption starts without a backup.
  EXPECT_EQ(Ask("extract", {{"res", file}, {"pwd", "right"}, {"dict", ""}}), u"解密失败");
  EXPECT_EQ(ReadAll(file), encrypted);
  EXPECT_NE(log.Contents().find("备份结果(1成功，0失败)：0"), std::string::npos) << log.Contents();
  EXPECT_EQ(log.Contents().find("解密文件："), std::string::npos) << "decrypted without a backup";
}

// Path of the library's file under the platform's naming, in the given folder.
std::string LibraryFile(const std::string& folder) {
#ifdef _WIN32
  return folder + "/QuickSfs.dll";
#else
  return folder + "/libQuickSfs.so";
#endif
}

TEST_F(CaddoTest, MissingOrIncompleteLibraries) {
  std::string folder = Folder("to pack");
  testsupport::WriteFile(folder + "/a.txt", "a");
  base2::Json pack = {{"res", dir_.Child("never.apf")}, {"dis", folder}};

  // The copy of the program gets its library from standins/never.
  ProgramCopy never("caddo", {{LibraryFile("standins/never"), ""}});
  EXPECT_EQ(never.Ask("pack", base2::WriteJson(pack)), u"压缩方法执行ok");
  // The answer is the success text, yet the log shows 11 failed tries, 11 handle lines and no
  // package file.
  EXPECT_EQ(CountOf(never.Log(), "[V(1/16)]生成apf失败\n"), 11u) << never.Log();
  EXPECT_EQ(CountOf(never.Log(), "[V(1/16)]打开文件的handle："), 11u);
  EXPECT_FALSE(fs::exists(fs::u8path(dir_.Child("never.apf"))));

  // With this library, pack and unpack each fail once with a method-call line, two in all.
  ProgramCopy incomplete("caddo", {{LibraryFile("standins/without_folder_work"), ""}});
  EXPECT_EQ(incomplete.Ask("pack", base2::WriteJson(pack)), u"压缩方法执行失败");
  EXPECT_EQ(incomplete.Ask("unpack", base2::WriteJson({{"res", dir_.Child("x.apf")}, {"dis", folder}})), u"解压方法执行失败");
  EXPECT_EQ(CountOf(incomplete.Log(), "[V(1/16)]QuickSfs.dll 方法调用失败\n"), 2u) << incomplete.Log();

  // With no libraries at all, every call fails and the file stays plain.
  ProgramCopy none("caddo", {});
  std::string file = Write("c.epf", "plain");
  base2::Json secrets = {{"res", file}, {"pwd", "p"}, {"dict", ""}};
  EXPECT_EQ(none.Ask("pack", base2::WriteJson(pack)), u"压缩方法执行失败");
  EXPECT_EQ(none.Ask("unpack", base2::WriteJson(pack)), u"解压方法执行失败");
  EXPECT_EQ(none.Ask("jiami", base2::WriteJson(secrets)), u"加密失败");
  EXPECT_EQ(none.Ask("extract", base2::WriteJson(secrets)), u"解密失败");
  EXPECT_EQ(ReadAll(file), "plain");
  std::string log = none.Log();
  // QuickSfs fails to load twice, once for pack and once for unpack.
  EXPECT_EQ(CountOf(log, "[V(1/16)]QuickSfs.dll 加载失败\n"), 2u) << log;
  EXPECT_EQ(CountOf(log, "[V(1/16)]Data.dll加载失败 \n"), 11u) << log;  // one, then ten attempts
  // Each followed by the system's reason, naming the library.
  EXPECT_EQ(CountOf(log, "[V(1/16)]Data.dll: "), 11u) << log;
  EXPECT_NE(log.find(std::string("Data") + kLibrarySuffix), std::string::npos) << log;
}

// The folder chooser, driven as a user would.
class CaddoChooserTest : public CaddoTest {
 protected:
  // shell.ini is in the system encoding, with spaces around AppTitle. The main window's title is
  // that text without the spaces, and AskChoosing checks that the chooser belongs to this window.
  void SetUp() override {
    CaddoTest::SetUp();
    Write("shell.ini", platform::Utf8ToSystem("[ShellConfig]\r\nAppTitle=  文件 测试  \r\n"));
    main_window_ = std::make_unique<chooser::MainWindowStandIn>("文件 测试");
  }
  void TearDown() override {
    // The window goes first, so it is gone before the base class tears down.
    main_window_.reset();
    CaddoTest::TearDown();
  }

  // Sends the request, answers the chooser with `folder` ("" cancels) and
  // gives the request's answer.
  std::u16string AskChoosing(const std::string& action, const base2::Json& members, const std::string& folder) {
    // Sent rather than asked: the answer comes only after the chooser closes. A second thread acts
    // as the user while this thread pumps window messages.
    std::string uid = Send("caddo", action, Args(members));
    chooser::Answered answered;
    std::thread user([&] { answered = chooser::AnswerChooser(folder); });
    std::optional<std::u16string> answer;
    // Polls with zero wait, so pumping goes on; it stops after 30000 ms even with no answer.
    chooser::PumpUntil([&] {
      answer = testsupport::ResponseCollector::Get().WaitFor(uid, std::chrono::milliseconds(0));
      return answer.has_value();
    }, 30000);
    // Joined before answered is read, since the user thread writes it.
    user.join();
    EXPECT_TRUE(answered.found) << "no chooser appeared";
    EXPECT_TRUE(answered.owned) << "the chooser did not belong to the main window";
    // A request never answered yields "<no answer>", which fails any comparison with a real
    // answer.
    return answer.value_or(u"<no answer>");
  }

  std::unique_ptr<chooser::MainWindowStandIn> main_window_;
};

// getpath answers the chosen folder with a trailing separator; cancelling, in any key case, gives
// -1.
TEST_F(CaddoChooserTest, GetPathMakeDirectoryAndOutput) {
  std::string chosen = Folder("选择的 目录");
  EXPECT_EQ(AskChoosing("getpath", base2::Json::object(), chosen), base2::Utf8ToUtf16(chosen + kSeparator));
  EXPECT_EQ(AskChoosing("getPath", base2::Json::object(), ""), u"-1");

  // Backslashes in the name make nested folders inside the chosen one.
  EXPECT_EQ(AskChoosing("makedirectory", {{"name", "新建\\子目录"}}, chosen), u"1");
  EXPECT_TRUE(fs::is_directory(fs::u8path(chosen + "/新建/子目录")));
  EXPECT_EQ(AskChoosing("getpath", base2::Json::object(), chosen), base2::Utf8ToUtf16(chosen + kSeparator));
  // A name already taken, by a folder or a file, answers 2. A name climbing out with ".." answers
  // 0 and makes nothing.
  EXPECT_EQ(AskChoosing("makedirectory", {{"name", "新建"}}, chosen), u"2");
  Write("选择的 目录/a file", "");
  EXPECT_EQ(AskChoosing("makedirectory", {{"name", "a file"}}, chosen), u"2");
  EXPECT_EQ(AskChoosing("makedirectory", {{"name", "..\\outside"}}, chosen), u"0");
  EXPECT_FALSE(fs::exists(fs::u8path(dir_.Child("outside"))));
  EXPECT_EQ(AskChoosing("makedirectory", {{"name", "x"}}, ""), u"-1");
  // An empty name gives -2 and a missing name gives -3, both before any chooser opens.
  EXPECT_EQ(Ask("makedirectory", {{"name", ""}}), u"-2");  // no chooser for these
  EXPECT_EQ(Ask("makedirectory", base2::Json::object()), u"-3");

  std::string source = Write("导出.txt", "exported");
  std::string slashed = source;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // dis "0" means ask for a folder. The file keeps its own name there, and forward slashes in res
  // are accepted.
  EXPECT_EQ(AskChoosing("output", {{"res", slashed}, {"dis", "0"}}, chosen), u"1");
  EXPECT_EQ(ReadAll(chosen + "/导出.txt"), "exported");
  EXPECT_EQ(AskChoosing("output", {{"res", source}, {"dis", "0"}}, ""), u"-1");
}

// A page asking for many choosers gets one; the others are answered as a
// closed chooser is, at once.
TEST_F(CaddoChooserTest, OneChooserAtATime) {
  std::string chosen = Folder("first");
  auto& collector = testsupport::ResponseCollector::Get();
  std::vector<std::string> uids;
  // Eight requests, getpath and makedirectory in turn, all sent before any chooser is answered.
  for (int i = 0; i < 8; ++i) uids.push_back(Send("caddo", i % 2 ? "makedirectory" : "getpath", u"{\"name\":\"n\"}"));
  // Counts the requests whose answers are in, without waiting.
  auto answered = [&] {
    return std::count_if(uids.begin(), uids.end(),
                         [&](const std::string& uid) { return collector.WaitFor(uid, std::chrono::milliseconds(0)); });
  };
  chooser::Answered one, more;
  // The user waits until seven answers are in while the one chooser stays open. Then it answers
  // that chooser, then looks 1500 ms for a second one.
  std::thread user([&] {
    // The seven others first, while the one chooser is still open.
    testsupport::WaitUntil([&] { return answered() >= 7; }, 20000);
    one = chooser::AnswerChooser(chosen);
    more = chooser::AnswerChooser("", 1500);
  });
  // The main thread pumps messages so the chooser can show and the answers can arrive.
  EXPECT_TRUE(chooser::PumpUntil([&] { return answered() == 8; }, 40000));
  // 1700 ms, longer than the user's 1500 ms search, so a second chooser would have time to appear.
  chooser::PumpUntil([&] { return false; }, 1700);  // the user looks for a second chooser
  user.join();
  EXPECT_TRUE(one.found);
  EXPECT_FALSE(more.found) << "a second chooser was shown";
  std::vector<std::u16string> answers;
  for (const std::string& uid : uids) answers.push_back(collector.WaitFor(uid, {}).value_or(u""));
  // Seven answers are -1, as for a closed chooser. The remaining one is the chosen folder from
  // getpath or 1 from makedirectory.
  EXPECT_EQ(std::count(answers.begin(), answers.end(), u"-1"), 7) << base2::Utf16ToUtf8(answers[0]);
  EXPECT_EQ(std::count_if(answers.begin(), answers.end(),
                          [&](const std::u16string& a) { return a == base2::Utf8ToUtf16(chosen + kSeparator) || a == u"1"; }),
            1);
}

}  // namespace
