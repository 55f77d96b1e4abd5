// Linux only: symbolic links, and packages exchanged with Info-ZIP and
// Python's zipfile, and the limits of the classic format (ZIP64).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "companion_libraries.h"
#include "support/temp_dir.h"
#include "whole_deflate.h"

namespace {

namespace fs = std::filesystem;
using testsupport::QuickSfs;
using testsupport::ReadTree;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::WriteTree;

int Shell(const std::string& command) { return std::system(command.c_str()); }

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// Runs a Python script (written to a file: it may hold any quote) with arguments.
int Python(const TempDir& temp, const std::string& script, const std::vector<std::string>& args) {
  std::string path = temp.Child("script.py");
  testsupport::WriteFile(path, script);
  std::string command = "python3 " + Quote(path);
  for (const std::string& arg : args) command += " " + Quote(arg);
  return Shell(command);
}

Tree ChineseTree() {
  return {{"说明.txt", "你好，世界\n"},
          {"空.txt", ""},
          {"空文件夹/", ""},
          {"目录/子目录/数据.bin", std::string(300000, 'x') + "end"},
          {"目录/", ""},
          {"目录/子目录/", ""}};
}

// A file too large to deflate whole is deflated in pieces that must join
// into one stream other tools read.
std::string TextLargerThanOneWholeDeflate() {
  std::string text;
  for (int line = 0; text.size() <= quicksfs::kWholeDeflateLimit + (3u << 19); ++line)
    text += "line " + std::to_string(line) + " of a long text\n";
  return text;
}

TEST(QuickSfsPosixTest, OurPackagesOpenInInfoZipAndPython) {
  TempDir temp;
  Tree tree = ChineseTree();
  tree["目录/长文.txt"] = TextLargerThanOneWholeDeflate();
  WriteTree(temp.Child("src"), tree);
  ASSERT_EQ(QuickSfs().Pack(temp.Child("ours.zip"), temp.Child("src")), QSFS_OK);
  EXPECT_EQ(Shell("unzip -tq " + Quote(temp.Child("ours.zip")) + " >/dev/null"), 0);
  ASSERT_EQ(Shell("unzip -q " + Quote(temp.Child("ours.zip")) + " -d " + Quote(temp.Child("by-unzip"))), 0);
  EXPECT_EQ(ReadTree(temp.Child("by-unzip")), tree);
  // Python checks every CRC and extracts with the UTF-8 names.
  std::string script = "import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\nz.extractall(sys.argv[2])\n";
  ASSERT_EQ(Python(temp, script, {temp.Child("ours.zip"), temp.Child("by-python")}), 0);
  EXPECT_EQ(ReadTree(temp.Child("by-python")), tree);
  // Our own extraction streams what is too large to inflate in memory.
  ASSERT_EQ(QuickSfs().Unpack(temp.Child("ours.zip"), temp.Child("by-us")), QSFS_OK);
  EXPECT_EQ(ReadTree(temp.Child("by-us")), tree);
}

TEST(QuickSfsPosixTest, PackagesOfInfoZipAndPythonExtract) {
  TempDir temp;
  WriteTree(temp.Child("src"), ChineseTree());
  ASSERT_EQ(Shell("cd " + Quote(temp.Child("src")) + " && zip -qr -9 ../info.zip ."), 0);
  ASSERT_EQ(QuickSfs().Unpack(temp.Child("info.zip"), temp.Child("from-info")), QSFS_OK);
  EXPECT_EQ(ReadTree(temp.Child("from-info")), ChineseTree());
  // Python, with ZIP64 records forced on every entry and a stored one.
  std::string script =
      "import zipfile,sys,os\n"
      "with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "  for root, dirs, files in os.walk(sys.argv[1]):\n"
      "    for d in dirs:\n"
      "      p = os.path.join(root, d); z.write(p, os.path.relpath(p, sys.argv[1]))\n"
      "    for f in files:\n"
      "      p = os.path.join(root, f); n = os.path.relpath(p, sys.argv[1])\n"
      "      with open(p, 'rb') as src, z.open(n, 'w', force_zip64=True) as dst: dst.write(src.read())\n";
  ASSERT_EQ(Python(temp, script, {temp.Child("src"), temp.Child("py.zip")}), 0);
  ASSERT_EQ(QuickSfs().Unpack(temp.Child("py.zip"), temp.Child("from-python")), QSFS_OK);
  EXPECT_EQ(ReadTree(temp.Child("from-python")), ChineseTree());
}

// A package carries what it holds: it is no more readable by other accounts
// than its folder and files are; an ordinary folder's is an ordinary file.
TEST(QuickSfsPosixTest, APackageIsNoMoreReadableThanWhatItHolds) {
  TempDir temp;
  WriteTree(temp.Child("open"), {{"a.txt", "a"}});
  WriteTree(temp.Child("closed"), {{"secret.txt", "s"}, {"inner/", ""}});
  ASSERT_EQ(chmod(temp.Child("closed/secret.txt").c_str(), 0600), 0);
  ASSERT_EQ(chmod(temp.Child("closed").c_str(), 0700), 0);
  ASSERT_EQ(QuickSfs().Pack(temp.Child("open.zip"), temp.Child("open")), QSFS_OK);
  ASSERT_EQ(QuickSfs().Pack(temp.Child("closed.zip"), temp.Child("closed")), QSFS_OK);
  struct stat open_st, closed_st;
  ASSERT_EQ(stat(temp.Child("open.zip").c_str(), &open_st), 0);
  ASSERT_EQ(stat(temp.Child("closed.zip").c_str(), &closed_st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(open_st.st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(closed_st.st_mode & 0044, 0u) << std::oct << closed_st.st_mode;
}

// Another account renames a folder the unpack made and puts another in its
// place while large entries are still being written: a link to the user's
// private folder, or a folder of its own (which no check by name or kind
// tells apart). The file that belongs in the unpack's folder lands in
// neither.
TEST(QuickSfsPosixTest, AFolderSwappedDuringTheUnpackIsNotWrittenThrough) {
  TempDir temp;
  std::mt19937_64 random(7);
  std::string noise(16u << 20, '\0');
  Tree tree{{"d/", ""}, {"d/file", "mine"}};
  for (int i = 0; i < 6; ++i) {
    for (char& c : noise) c = static_cast<char>(random());
    tree["a" + std::to_string(i)] = noise;  // written before d/file
  }
  WriteTree(temp.Child("in"), tree);
  ASSERT_EQ(QuickSfs().Pack(temp.Child("p.zip"), temp.Child("in")), QSFS_OK);
  fs::create_directories(temp.Child("private"));
  for (bool with_link : {true, false}) {
    SCOPED_TRACE(with_link ? "a link" : "a folder");
    const std::string out = temp.Child(with_link ? "out-link" : "out-folder");
    const fs::path swapped = out + "/d";
    std::atomic<bool> done{false}, swapped_in{false};
    std::thread other_account([&] {
      while (!done && !swapped_in) {
        std::error_code error;
        if (!fs::is_directory(fs::symlink_status(swapped, error))) continue;
        fs::rename(swapped, out + "/d.moved", error);
        if (error) continue;
        if (with_link)
          fs::create_directory_symlink(temp.Child("private"), swapped, error);
        else
          fs::create_directory(swapped, error);
        swapped_in = !error;
      }
    });
    int unpacked = QuickSfs().Unpack(temp.Child("p.zip"), out);
    done = true;
    other_account.join();
    ASSERT_TRUE(swapped_in) << "the folder was never swapped";
    EXPECT_FALSE(fs::exists(temp.Child("private/file"))) << "written through the link";
    EXPECT_FALSE(fs::exists(out + "/d/file")) << "written into the other account's folder";
    EXPECT_EQ(unpacked, QSFS_E_UNSAFE);
  }
}

// An entry whose data inflates to more than its declared size stops as soon
// as it passes that size: a package of kilobytes cannot make the unpack
// write gigabytes before it is refused. Run under a file-size limit of a few
// megabytes, which a write past the declared size would meet first.
TEST(QuickSfsPosixTest, InflatingStopsAtTheDeclaredSize) {
  TempDir temp;
  const std::string package = temp.Child("liar.zip");
  ASSERT_EQ(Python(temp, R"PY(
import struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('big.txt', b'x' * (64 << 20))
data = bytearray(open(sys.argv[1], 'rb').read())
local = data.find(b'PK\x03\x04'); central = data.find(b'PK\x01\x02')
struct.pack_into('<I', data, local + 22, 10)    # declared size: 10 bytes
struct.pack_into('<I', data, central + 24, 10)
open(sys.argv[1], 'wb').write(data)
)PY", {package}), 0);
  pid_t child = fork();
  if (child == 0) {
    rlimit limit{8u << 20, 8u << 20};
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    setrlimit(RLIMIT_FSIZE, &limit);
    int code = QuickSfs().Unpack(package, temp.Child("out"));
    _exit(code == QSFS_E_CHECKSUM ? 0 : 10 + code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the unpack ended with code " << WEXITSTATUS(status) - 10;
  EXPECT_FALSE(fs::exists(temp.Child("out/big.txt")));
}

TEST(QuickSfsPosixTest, LinksInsideTheFolderRoundTripAndLinksOutAreRefused) {
  TempDir temp;
  WriteTree(temp.Child("src"), {{"data/file.txt", "x"}});
  fs::create_symlink("../data/file.txt", fs::u8path(temp.Child("src/data/../link")));
  fs::create_symlink("data", fs::u8path(temp.Child("src/folder-link")));
  ASSERT_EQ(QuickSfs().Pack(temp.Child("links.zip"), temp.Child("src")), QSFS_OK);
  // "link" sits at the top and points one level up: out of the folder.
  EXPECT_EQ(QuickSfs().Unpack(temp.Child("links.zip"), temp.Child("out")), QSFS_E_UNSAFE);
  EXPECT_FALSE(fs::exists(fs::u8path(temp.Child("out/data/file.txt"))));

  fs::remove(fs::u8path(temp.Child("src/link")));
  fs::create_symlink("data/file.txt", fs::u8path(temp.Child("src/link")));
  ASSERT_EQ(QuickSfs().Pack(temp.Child("links.zip"), temp.Child("src")), QSFS_OK);
  ASSERT_EQ(QuickSfs().Unpack(temp.Child("links.zip"), temp.Child("out")), QSFS_OK);
  EXPECT_EQ(ReadTree(temp.Child("out")), (Tree{{"data/", ""},
                                               {"data/file.txt", "x"},
                                               {"folder-link", "-> data"},
                                               {"link", "-> data/file.txt"}}));
}

TEST(QuickSfsPosixTest, ExtractionNeverFollowsALinkItDidNotMake) {
  TempDir temp;
  WriteTree(temp.Child("src"), {{"escape/planted.txt", "evil"}});
  ASSERT_EQ(QuickSfs().Pack(temp.Child("p.zip"), temp.Child("src")), QSFS_OK);
  fs::create_directories(fs::u8path(temp.Child("outside")));
  fs::create_directories(fs::u8path(temp.Child("target")));
  fs::create_directory_symlink("../outside", fs::u8path(temp.Child("target/escape")));
  EXPECT_EQ(QuickSfs().Unpack(temp.Child("p.zip"), temp.Child("target")), QSFS_E_UNSAFE);
  EXPECT_TRUE(fs::is_empty(fs::u8path(temp.Child("outside"))));
}

TEST(QuickSfsPosixTest, MoreThan65535EntriesRoundTrip) {
  TempDir temp;
  const int kFiles = 70000;
  for (int folder = 0; folder < 70; ++folder) {
    std::string dir = temp.Child("src/" + std::to_string(folder));
    fs::create_directories(dir);
    for (int i = 0; i < kFiles / 70; ++i) {
      FILE* file = std::fopen((dir + "/" + std::to_string(i)).c_str(), "wb");
      std::fputs(std::to_string(i).c_str(), file);
      std::fclose(file);
    }
  }
  ASSERT_EQ(QuickSfs().Pack(temp.Child("many.zip"), temp.Child("src")), QSFS_OK);
  std::string count = "import zipfile,sys\nn=len(zipfile.ZipFile(sys.argv[1]).infolist())\nsys.exit(0 if n==" +
                      std::to_string(kFiles + 70) + " else 1)";
  EXPECT_EQ(Python(temp, count, {temp.Child("many.zip")}), 0);
  ASSERT_EQ(QuickSfs().Unpack(temp.Child("many.zip"), temp.Child("out")), QSFS_OK);
  EXPECT_EQ(Shell("diff -r " + Quote(temp.Child("src")) + " " + Quote(temp.Child("out"))), 0);
}

TEST(QuickSfsPosixTest, FileOver4GiBRoundTrips) {
  TempDir temp;
  const uint64_t kSize = (uint64_t{4} << 30) + 12345;
  fs::create_directories(fs::u8path(temp.Child("src")));
  testsupport::WriteSparseSample(temp.Child("src/huge.bin"), kSize);
  ASSERT_EQ(QuickSfs().Pack(temp.Child("huge.zip"), temp.Child("src")), QSFS_OK);
  // Info-ZIP reads the ZIP64 size; the data's CRC is checked by extraction.
  std::string listing = temp.Child("listing.txt");
  ASSERT_EQ(Shell("unzip -l " + Quote(temp.Child("huge.zip")) + " > " + Quote(listing)), 0);
  EXPECT_NE(testsupport::ReadFile(listing).find(std::to_string(kSize) + " "), std::string::npos);
  ASSERT_EQ(QuickSfs().Unpack(temp.Child("huge.zip"), temp.Child("out")), QSFS_OK);
  EXPECT_TRUE(testsupport::ReadsAsSparseSample(temp.Child("out/huge.bin"), kSize));
  // The zeros came back as a hole, not as 4 GiB written to the disk.
  struct stat st;
  ASSERT_EQ(stat(temp.Child("out/huge.bin").c_str(), &st), 0);
  EXPECT_LT(static_cast<uint64_t>(st.st_blocks) * 512, uint64_t{64} << 20);
}

}  // namespace
