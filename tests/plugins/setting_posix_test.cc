// Linux: the setting tool on prepared machine trees (mount table, sysfs,
// sizes), on the Xvfb display with modes added for the test, and on ALSA
// configurations of a test home.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "base2/json_util.h"
#include "base2/text_convert.h"
#include "module_test_support.h"
#include "support/response_collector.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "xvfb_modes_posix.h"

namespace {

namespace fs = std::filesystem;
using namespace moduletest;
using testsupport::ResponseCollector;

// Serialises the members to JSON and converts the text to UTF-16, the argument form that
// ModuleTest::Ask passes to the module.
std::u16string Args(const base2::Json& members) { return base2::Utf8ToUtf16(base2::WriteJson(members)); }

// A prepared machine for the module while it lives.
class PreparedMachine {
 public:
  // The module reads its mount table, sysfs files and sizes from under QOR_SETTING_SYSTEM_ROOT, so
  // each relative path written below stands for the same path under "/". The destructor unsets the
  // variable, so two machines alive at once would lose it when the first one ends.
  PreparedMachine() { setenv("QOR_SETTING_SYSTEM_ROOT", root_.path().c_str(), 1); }
  ~PreparedMachine() { unsetenv("QOR_SETTING_SYSTEM_ROOT"); }

  // Parent folders are created first, so a deep path such as "sys/bus/usb/devices/1-1/product" can
  // be written into an empty root.
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::u8path(root_.Child(path)).parent_path());
    testsupport::WriteFile(root_.Child(path), text);
  }
  void MakeFolder(const std::string& path) { fs::create_directories(fs::u8path(root_.Child(path))); }
  // remove_all takes the whole subtree, so a device folder can be dropped and then rebuilt with
  // other contents.
  void Remove(const std::string& path) { fs::remove_all(fs::u8path(root_.Child(path))); }

  // A USB device 1-1 named `product`, with an audio interface bound to a driver or not.
  void AddUsbDevice(const std::string& product, bool bound) {
    // Interface 1-1:1.0 has class 01, the USB audio class. Whether a "driver" folder exists inside
    // that interface is the only thing that marks it as bound.
    const std::string device = "sys/bus/usb/devices/1-1";
    Write(device + "/product", product + "\n");
    Write(device + "/manufacturer", "Generic\n");
    Write(device + "/1-1:1.0/bInterfaceClass", "01\n");
    if (bound) MakeFolder(device + "/1-1:1.0/driver");
  }

 private:
  testsupport::TempDir root_;
};

class SettingPosixTest : public ModuleTest {
 protected:
  static std::u16string Ask(const std::string& action, const base2::Json& members) {
    return ModuleTest::Ask("setting", action, Args(members));
  }
  // Keeps what follows the first '#' of the checkmedia answer, which is the headset part after the
  // wave-device count. An answer without '#' comes back wrapped in angle brackets, so it can never
  // pass as an expected headset text.
  static std::string HeadsetPart() {
    std::string answer = base2::Utf16ToUtf8(Ask("checkmedia", base2::Json::object()));
    size_t hash = answer.find('#');
    return hash == std::string::npos ? "<" + answer + ">" : answer.substr(hash + 1);
  }
};

TEST_F(SettingPosixTest, DriveReportOfAPreparedMachine) {
  PreparedMachine machine;
  // The report skips proc, tmpfs and the squashfs loop mount. It also skips the second /dev/sda1
  // line, a bind mount of a device already listed. The "\040" escape becomes a space, which gives
  // five drives in all.
  machine.Write("proc/self/mounts",
                "proc /proc proc rw 0 0\n"
                "/dev/sda1 / ext4 rw 0 0\n"
                "tmpfs /tmp tmpfs rw 0 0\n"
                "/dev/sdb1 /media/u\\040盘 vfat rw 0 0\n"
                "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
                "server:/share /mnt/share nfs4 rw 0 0\n"
                "/dev/ram0 /mnt/ram ext2 rw 0 0\n"
                "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
                "/dev/sda1 /srv/bound ext4 rw 0 0\n");
  // The removable flag is read per disk, so the sdb1 mount counts as removable through sdb's flag.
  machine.Write("sys/class/block/sdb/removable", "1\n");
  machine.Write("sys/class/block/sda/removable", "0\n");
  // Each line holds total bytes, free bytes and the mount path. The cdrom has no line here, and it
  // is expected as "not ready".
  machine.Write("statvfs",
                "2199023255552 1099511627776 /\n"
                "16106127360 5368709120 /media/u 盘\n"
                "1099511627776 0 /mnt/share\n"
                "67108864 1048576 /mnt/ram\n");
  std::u16string answer = Ask("findsetting", base2::Json::object());
  // Cuts off the resolution line, which depends on the real display.
  std::string report = base2::Utf16ToUtf8(answer.substr(0, answer.find(u"\r\n当前屏幕分辨率为:")));
  // Sizes are in MB, that is bytes / 1048576. 2199023255552 gives 2097152, which is printed as
  // 2.09715e+006. 16106127360 gives 15360, short enough to print plainly. Free space always shows
  // one decimal: 5368709120 gives 5120.0.
  EXPECT_EQ(report,
            "逻辑磁盘数量:5\r\n"
            "/硬盘总大小:2.09715e+006 MB\r\n剩余:1048576.0 MB\r\n"
            "/media/u 盘/可移动式磁盘总大小:15360 MB\r\n剩余:5120.0 MB\r\n"
            "/media/cdrom/光驱 设备未准备好\r\n"
            "/mnt/share/网络磁盘总大小:1.04858e+006 MB\r\n剩余:0.0 MB\r\n"
            "/mnt/ram/虚拟RAM磁盘总大小:64 MB\r\n剩余:1.0 MB\r\n");
}

TEST_F(SettingPosixTest, ModeListAndARealChangeUnderXvfb) {
  testsupport::AddedModes modes;
  if (!modes.added()) GTEST_SKIP() << "no X display";
  std::string list = base2::Utf16ToUtf8(Ask("getmetrics", base2::Json::object()));
  std::string answer = base2::Utf16ToUtf8(Ask("findsetting", base2::Json::object()));
  // `before` is the current size as "W*H", the text after the resolution marker.
  std::string before = answer.substr(answer.find("当前屏幕分辨率为:") + std::string("当前屏幕分辨率为:").size());
  // The list starts with the current size, followed by the added sizes. 1024*768 appears only once
  // although it was added at two rates.
  EXPECT_EQ(list, "显示器支持的分辨率有：\r\n" + before + "\r\n1024*768\r\n800*600\r\n");

  testsupport::WriteFile(ProgramShellIni(), "[ShellConfig]\nScreen=old\n");
  EXPECT_EQ(Ask("setmetrics", {{"param1", "800"}, {"param2", "600"}}), u"设置分辨率800*600成功");
  // The key stores the size before the change, not the requested 800*600.
  EXPECT_EQ(testsupport::ReadFile(ProgramShellIni()), "[ShellConfig]\nScreen=" + before + "\n");
  // The file beside the program, never one in the current folder.
  EXPECT_FALSE(std::filesystem::exists(dir_.Child("shell.ini")));
  answer = base2::Utf16ToUtf8(Ask("findsetting", base2::Json::object()));
  EXPECT_NE(answer.find("当前屏幕分辨率为:800*600"), std::string::npos) << answer;

  // stoi stops at '*', so `before` yields the width and the text after '*' yields the height.
  int width = std::stoi(before), height = std::stoi(before.substr(before.find('*') + 1));
  EXPECT_EQ(Ask("setmetrics", {{"param1", std::to_string(width)}, {"param2", std::to_string(height)}}),
            base2::Utf8ToUtf16("设置分辨率" + before + "成功"));
  // After the size is set back, the key holds 800*600, the size that was in effect before this
  // second call.
  EXPECT_EQ(testsupport::ReadFile(ProgramShellIni()), "[ShellConfig]\nScreen=800*600\n");
  answer = base2::Utf16ToUtf8(Ask("findsetting", base2::Json::object()));
  EXPECT_NE(answer.find("当前屏幕分辨率为:" + before), std::string::npos) << answer;
}

TEST_F(SettingPosixTest, TheScreenKeyLeavesEveryOtherByteAlone) {
  const std::string before = "; settings\r\n[shellconfig]\r\nAppTitle = 学习\r\n\r\n[Other]\r\nScreen=keep\r\n";
  testsupport::WriteFile(ProgramShellIni(), before);
  Ask("setmetrics", {{"param1", "0"}, {"param2", "0"}});
  std::string after = testsupport::ReadFile(ProgramShellIni());
  // `screen` runs from "Screen=" up to the blank line. The section match ignores case
  // ("[shellconfig]"), the key is inserted after AppTitle, and the CRLF endings and the other
  // section's Screen key stay as they were.
  std::string screen = after.substr(after.find("Screen="), after.find("\r\n\r\n") - after.find("Screen="));
  EXPECT_EQ(after, "; settings\r\n[shellconfig]\r\nAppTitle = 学习\r\n" + screen + "\r\n\r\n[Other]\r\nScreen=keep\r\n");
  // A 0*0 request still writes the size in effect beforehand, so the value is never empty.
  EXPECT_NE(screen, "Screen=");
}

TEST_F(SettingPosixTest, WaveCountsFollowTheAlsaConfiguration) {
  testsupport::TempDir home;
  const char* real_home = getenv("HOME");
  std::string saved = real_home ? real_home : "";
  setenv("HOME", home.path().c_str(), 1);
  // The copy of the program is started after HOME has changed, so it reads the ALSA configuration
  // of the empty test home.
  ProgramCopy program("setting", {});
  // "设备：0#" is five UTF-16 units long.
  EXPECT_EQ(program.Ask("checkmedia", "{}").substr(0, 5), u"设备：0#");
  testsupport::WriteFile(home.Child(".asoundrc"),
                         "pcm.qortest { type null\n hint { show on\n description \"Qor test device\" } }\n");
  EXPECT_EQ(program.Ask("checkmedia", "{}").substr(0, 5), u"设备：1#");
  // If HOME was unset before, it is left set to an empty string.
  setenv("HOME", saved.c_str(), 1);
}

TEST_F(SettingPosixTest, HeadsetSearchOnPreparedDeviceTrees) {
  PreparedMachine machine;
  EXPECT_EQ(HeadsetPart(), "");  // no device list at all
  machine.MakeFolder("sys/bus/usb/devices");
  EXPECT_EQ(HeadsetPart(), "未找到耳麦设备");
  machine.AddUsbDevice("USB PnP Sound Device", true);
  // This bound device is still not reported, while the bound "USB Audio Device" at the end of the
  // test is, so the product name decides which device counts as a headset.
  EXPECT_EQ(HeadsetPart(), "未找到耳麦设备");
  // The whole device folder is removed first; rewriting the product file alone would leave the
  // earlier driver folder in place.
  machine.Remove("sys/bus/usb/devices/1-1");
  machine.AddUsbDevice("USB Audio Device", false);
  EXPECT_EQ(HeadsetPart(), "Class:MEDIA--Desc:USB Audio Device\r\n 制造商:Generic \n驱动：未找到");
  machine.MakeFolder("sys/bus/usb/devices/1-1/1-1:1.0/driver");
  EXPECT_EQ(HeadsetPart(), "Class:MEDIA--Desc:USB Audio Device\r\n 制造商:Generic \n驱动：可用");
}

TEST_F(SettingPosixTest, TheWatchPushesEveryChange) {
  PreparedMachine machine;
  machine.AddUsbDevice("USB Audio Device", true);
  EXPECT_EQ(Ask("init", {{"recieve_callback_id", "a1"}}), u"init ok.");
  // A reloaded page calls "init" again: its uid replaces the old one. A uid
  // past the cap is not kept at all.
  EXPECT_EQ(Ask("init", {{"recieve_callback_id", "b2"}}), u"init ok.");
  // The million-character uid is over the cap, so "b2" stays the receiver.
  EXPECT_EQ(Ask("init", {{"recieve_callback_id", std::string(1 << 20, 'x')}}), u"init ok.");
  DailyLogTail log;
  auto& collector = ResponseCollector::Get();
  auto pushed = [&](size_t count) {
    size_t seen = 0;
    // Counts only the texts pushed for "b2".
    for (const auto& [uid, text] : collector.Snapshot()) seen += uid == "b2";
    return seen >= count;
  };
  EXPECT_EQ(Ask("globlecheck", {{"flag", "1"}}), u"1");
  // A second flag 1 starts no second watch thread; the log check below expects exactly one start.
  EXPECT_EQ(Ask("globlecheck", {{"flag", "1"}}), u"1");
  ASSERT_TRUE(collector.WaitFor("b2").has_value());
  // Unbinding the driver must push "0" within a second, well inside the 5000 ms wait.
  machine.Remove("sys/bus/usb/devices/1-1/1-1:1.0/driver");
  auto removed = std::chrono::steady_clock::now();
  testsupport::WaitUntil([&] { return pushed(2); }, 5000);
  EXPECT_LT(std::chrono::steady_clock::now() - removed, std::chrono::seconds(1));
  std::vector<std::u16string> states;
  for (const auto& [uid, text] : collector.Snapshot()) {
    if (uid == "b2") states.push_back(text);
  }
  // Exactly two pushes are expected: the state at start ("1", bound) and the single change.
  EXPECT_EQ(states, (std::vector<std::u16string>{u"1", u"0"}));

  EXPECT_EQ(Ask("globlecheck", {{"flag", "0"}}), u"0");
  std::string text = log.Contents();
  EXPECT_EQ(CountOf(text, "globlecheck 开启线程成功"), 1u) << text;
  EXPECT_EQ(CountOf(text, "监听开始 start"), 1u) << text;
  // After flag 0, the thread count is logged as zero, both by globlecheck and by the watch's stop.
  EXPECT_NE(text.find("globlecheck 等待线程关闭后 耳机检测线程数量:0"), std::string::npos) << text;
  EXPECT_NE(text.find("监听结束 stop 当前耳机检测线程数量：0"), std::string::npos) << text;
}

}  // namespace
