#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "companion_libraries.h"
#include "deflate_pipeline.h"
#include "entry_names.h"
#include "file_steps.h"
#include "support/temp_dir.h"
#include "whole_deflate.h"
#include "zip_format.h"
#include "zip_reader.h"
#include "zip_writer.h"

namespace {

namespace fs = std::filesystem;
using testsupport::QuickSfs;
using testsupport::ReadTree;
using testsupport::TempDir;
using testsupport::Tree;
using testsupport::WriteTree;

std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Text that compresses, over more than one 1 MiB compression chunk.
std::string CompressibleText(size_t size) {
  std::string text;
  for (int line = 0; text.size() < size; ++line) text += "line " + std::to_string(line) + " of some text\n";
  text.resize(size);
  return text;
}

Tree SampleTree() {
  return {
      {"readme.txt", "hello\n"},
      {"空文件.txt", ""},
      {"空文件夹/", ""},
      {"资料/图片/照片.jpg", RandomBytes(70000, 1)},
      {"资料/文本/长文.txt", CompressibleText(2500000)},
      {"资料/随机.bin", RandomBytes(1 << 20 | 7, 2)},
      {"a/b/c/d/e/deep.txt", "deep"},
  };
}

// A package written by hand: stored entries with the given names, contents
// and attributes, as other tools (or an attacker) could write them.
struct Crafted {
  std::string name;
  std::string data;
  uint32_t external = 0;  // Unix mode in the high half when made_by_unix
  bool made_by_unix = false;
  int same_data_as = -1;  // the index of an earlier entry whose local header and data this one's record reuses
};

std::string CraftZip(const std::vector<Crafted>& entries) {
  using namespace quicksfs;
  std::string zip, directory;
  std::vector<uint64_t> offsets;
  for (const Crafted& entry : entries) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : entry.data) {  // plain bitwise CRC-32, independent of zlib
      crc ^= c;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc = ~crc;
    uint64_t offset = entry.same_data_as >= 0 ? offsets[static_cast<size_t>(entry.same_data_as)] : zip.size();
    offsets.push_back(offset);
    std::string common;
    Put16(&common, 20);
    Put16(&common, kFlagUtf8);
    Put16(&common, kMethodStored);
    Put32(&common, 0x00210000);  // 1980-01-01
    Put32(&common, crc);
    Put32(&common, entry.data.size());
    Put32(&common, entry.data.size());
    Put16(&common, entry.name.size());
    Put16(&common, 0);
    if (entry.same_data_as < 0) {
      Put32(&zip, kLocalHeaderSignature);
      zip += common + entry.name + entry.data;
    }
    Put32(&directory, kCentralHeaderSignature);
    Put16(&directory, entry.made_by_unix ? (kHostUnix << 8) | 30 : 20);
    directory += common;
    Put16(&directory, 0);
    Put16(&directory, 0);
    Put16(&directory, 0);
    Put32(&directory, entry.external);
    Put32(&directory, offset);
    directory += entry.name;
  }
  uint64_t start = zip.size();
  zip += directory;
  Put32(&zip, kEndSignature);
  Put32(&zip, 0);
  Put16(&zip, entries.size());
  Put16(&zip, entries.size());
  Put32(&zip, directory.size());
  Put32(&zip, start);
  Put16(&zip, 0);
  return zip;
}

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) names.push_back(entry.path().filename().u8string());
  return names;
}

TEST(QuickSfsTest, RoundTripKeepsNamesContentsEmptyFilesAndFolders) {
  TempDir temp;
  Tree tree = SampleTree();
  WriteTree(temp.Child("源"), tree);
  ASSERT_EQ(QuickSfs().Pack(temp.Child("包.apf"), temp.Child("源")), QSFS_OK);
  ASSERT_EQ(QuickSfs().Unpack(temp.Child("包.apf"), temp.Child("目标/新")), QSFS_OK);
  Tree expected = tree;
  for (const char* folder : {"资料/", "资料/图片/", "资料/文本/", "a/", "a/b/", "a/b/c/", "a/b/c/d/", "a/b/c/d/e/"})
    expected[folder] = "";
  EXPECT_EQ(ReadTree(temp.Child("目标/新")), expected);
  // Nothing but the package beside it: its temporary file is gone.
  EXPECT_EQ(NamesIn(temp.path()).size(), 3u);
}

// The whole-buffer inflater tells a damaged stream from one of another
// size; extraction answers the first with QSFS_E_CORRUPT and the second
// with QSFS_E_CHECKSUM, as its streaming reader does.
TEST(QuickSfsTest, WholeInflateResults) {
  const std::string text = CompressibleText(100000);
  std::string deflated;
  ASSERT_TRUE(quicksfs::WholeDeflater().Deflate(text.data(), text.size(), &deflated));
  ASSERT_LT(deflated.size(), text.size() / 4);
  std::string flipped = deflated;
  flipped[0] |= 0x06;  // the first block's type becomes the reserved one
  struct Case {
    const char* what;
    std::string input;
    size_t out_size;
    quicksfs::InflateResult expected;
  } cases[] = {
      {"exact", deflated, text.size(), quicksfs::InflateResult::kOk},
      {"bytes after the stream", deflated + "tail", text.size(), quicksfs::InflateResult::kOk},
      {"declared larger", deflated, text.size() + 1, quicksfs::InflateResult::kWrongSize},
      {"declared smaller", deflated, text.size() - 1, quicksfs::InflateResult::kWrongSize},
      {"cut", deflated.substr(0, deflated.size() / 2), text.size(), quicksfs::InflateResult::kBadData},
      {"reserved block type", flipped, text.size(), quicksfs::InflateResult::kBadData},
  };
  quicksfs::WholeInflater inflater;
  for (const Case& c : cases) {
    std::string out(c.out_size, '\0');
    EXPECT_EQ(inflater.Inflate(c.input.data(), c.input.size(), &out[0], out.size()), c.expected) << c.what;
    if (c.expected == quicksfs::InflateResult::kOk) {
      EXPECT_EQ(out, text) << c.what;
    }
  }
}

// Packing holds at most its budget of input in memory, however far ahead
// of the writer its workers could run.
TEST(QuickSfsTest, PackingKeepsItsInputInFlightWithinTheBudget) {
  TempDir temp;
  std::vector<std::string> paths;
  std::vector<quicksfs::ChunkJob> jobs;
  for (int i = 0; i < 12; ++i) paths.push_back(temp.Child("f" + std::to_string(i)));
  for (const std::string& path : paths) {
    testsupport::WriteFile(path, CompressibleText(quicksfs::DeflatePipeline::kChunkSize));
    quicksfs::DeflatePipeline::AddJobs(&path, quicksfs::DeflatePipeline::kChunkSize, &jobs);
  }
  ASSERT_EQ(jobs.size(), paths.size());
  const uint64_t kBudget = 2 * quicksfs::DeflatePipeline::kChunkSize;
  quicksfs::DeflatePipeline pipeline(std::move(jobs), 4, kBudget);
  quicksfs::ChunkResult result;
  for (size_t taken = 0; pipeline.Next(&result); ++taken) {
    EXPECT_TRUE(result.ok) << taken;
    EXPECT_EQ(result.length, quicksfs::DeflatePipeline::kChunkSize) << taken;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a slow writer
  }
  EXPECT_LE(pipeline.most_in_flight(), kBudget);
}

TEST(QuickSfsTest, PackageInsideThePackedFolderDoesNotPackItself) {
  TempDir temp;
  WriteTree(temp.Child("src"), {{"a.txt", "a"}});
  ASSERT_EQ(QuickSfs().Pack(temp.Child("src/self.zip"), temp.Child("src")), QSFS_OK);
  ASSERT_EQ(QuickSfs().Unpack(temp.Child("src/self.zip"), temp.Child("out")), QSFS_OK);
  EXPECT_EQ(ReadTree(temp.Child("out")), (Tree{{"a.txt", "a"}}));
}

TEST(QuickSfsTest, FailedPackLeavesTheOlderPackageWholeAndNoTemporaryFile) {
  TempDir temp;
  testsupport::WriteFile(temp.Child("old.zip"), "the older package");
  EXPECT_NE(QuickSfs().Pack(temp.Child("old.zip"), temp.Child("no such folder")), QSFS_OK);
  EXPECT_EQ(testsupport::ReadFile(temp.Child("old.zip")), "the older package");
  EXPECT_NE(QuickSfs().Pack(temp.Child("new.zip"), temp.Child("no such folder")), QSFS_OK);
  EXPECT_EQ(NamesIn(temp.path()), std::vector<std::string>{"old.zip"});
}

TEST(QuickSfsTest, WrongHandlesAndModesFailWithoutCrashing) {
  const auto& qsfs = QuickSfs();
  TempDir temp;
  EXPECT_EQ(qsfs.open(nullptr, QSFS_MODE_CREATE), nullptr);
  EXPECT_EQ(qsfs.open(temp.Child("x.zip").c_str(), 7), nullptr);
  EXPECT_EQ(qsfs.open(temp.Child("missing.zip").c_str(), QSFS_MODE_READ), nullptr);
  EXPECT_NE(qsfs.add_all(nullptr, temp.path().c_str()), 0);
  EXPECT_NE(qsfs.extract_all(nullptr, temp.path().c_str()), 0);
  EXPECT_NE(qsfs.close(nullptr), 0);
  // A handle opened for writing cannot extract.
  QSFS_HANDLE writing = qsfs.open(temp.Child("w.zip").c_str(), QSFS_MODE_CREATE);
  ASSERT_NE(writing, nullptr);
  EXPECT_EQ(qsfs.extract_all(writing, temp.path().c_str()), QSFS_E_ARGUMENT);
  EXPECT_EQ(qsfs.close(writing), QSFS_OK);
}

TEST(QuickSfsTest, EntriesLeavingTheTargetFolderRefuseThePackageBeforeWritingAnything) {
  const char* kUnsafe[] = {"../evil.txt", "a/../../evil.txt", "..\\evil.txt", "/tmp/evil.txt", "\\evil.txt",
                           "C:/evil.txt", "c:evil.txt", ".."};
  for (const char* name : kUnsafe) {
    SCOPED_TRACE(name);
    TempDir temp;
    testsupport::WriteFile(temp.Child("bad.zip"), CraftZip({{"ok.txt", "fine"}, {name, "evil"}}));
    EXPECT_EQ(QuickSfs().Unpack(temp.Child("bad.zip"), temp.Child("out/in")), QSFS_E_UNSAFE);
    EXPECT_FALSE(fs::exists(fs::u8path(temp.Child("out/in/ok.txt"))));
    EXPECT_FALSE(fs::exists(fs::u8path(temp.Child("out/evil.txt"))));
    EXPECT_FALSE(fs::exists(fs::u8path(temp.Child("evil.txt"))));
  }
}

TEST(QuickSfsTest, DamagedPackagesFailWithACodeAndNeverCrash) {
  TempDir temp;
  WriteTree(temp.Child("src"), {{"a.txt", CompressibleText(3000)}, {"b/c.bin", RandomBytes(500, 3)}, {"d/", ""}});
  ASSERT_EQ(QuickSfs().Pack(temp.Child("good.zip"), temp.Child("src")), QSFS_OK);
  const std::string good = testsupport::ReadFile(temp.Child("good.zip"));
  // Every cut, and a flipped bit at every byte: never a crash, never a
  // success that wrote different contents.
  int failures = 0, successes = 0;
  for (size_t i = 0; i < 2 * good.size(); ++i) {
    std::string damaged = good;
    if (i < good.size()) {
      damaged.resize(i);
    } else {
      damaged[i - good.size()] ^= 0x10;
    }
    std::string out = temp.Child("out" + std::to_string(i));
    testsupport::WriteFile(temp.Child("bad.zip"), damaged);
    int code = QuickSfs().Unpack(temp.Child("bad.zip"), out);
    if (code == QSFS_OK) {
      // ZIP protects contents, not names or times: a flip there may pass,
      // but every file written must hold one of the packed contents.
      for (const auto& [name, bytes] : ReadTree(out)) {
        bool known = bytes.empty() || bytes == CompressibleText(3000) || bytes == RandomBytes(500, 3);
        EXPECT_TRUE(known) << name << " after byte " << i - good.size();
      }
      ++successes;
    } else {
      ++failures;
    }
    std::error_code ignored;
    fs::remove_all(fs::u8path(out), ignored);
  }
  EXPECT_GE(failures, static_cast<int>(good.size()));  // at least every cut
  EXPECT_LT(successes, static_cast<int>(good.size()));
}

// Many records over one entry's data would write it out many times (a
// 200 KB package that unpacks to gigabytes): refused before anything is written.
TEST(QuickSfsTest, EntriesSharingTheirDataAreRefused) {
  TempDir temp;
  std::vector<Crafted> entries = {{"one.bin", std::string(4096, 'x')}};
  for (int n = 0; n < 50; ++n) entries.push_back({"copy" + std::to_string(n) + ".bin", std::string(4096, 'x'), 0, false, 0});
  testsupport::WriteFile(temp.Child("bomb.zip"), CraftZip(entries));
  EXPECT_EQ(QuickSfs().Unpack(temp.Child("bomb.zip"), temp.Child("out")), QSFS_E_CORRUPT);
  EXPECT_FALSE(fs::exists(fs::u8path(temp.Child("out/one.bin"))));
  // The same entries, each with data of its own, unpack.
  for (Crafted& entry : entries) entry.same_data_as = -1;
  testsupport::WriteFile(temp.Child("fine.zip"), CraftZip(entries));
  EXPECT_EQ(QuickSfs().Unpack(temp.Child("fine.zip"), temp.Child("out")), QSFS_OK);
}

// A new package replaces an older one whole, step by step (the file
// layer's fault seam): flushed before its rename, and a write, flush or
// rename that fails leaves the older package as it was and nothing beside.
TEST(QuickSfsTest, APackageIsFlushedBeforeItsRenameAndAFailedStepLosesNothing) {
  TempDir temp;
  testsupport::WriteTree(temp.Child("in"), {{"a.txt", std::string(300000, 'a')}, {"d/", ""}, {"d/b.txt", "b"}});
  const std::string package = temp.Child("p.zip");
  for (const char* failing : {"", "write", "flush", "rename"}) {
    SCOPED_TRACE(std::string("failing ") + failing);
    testsupport::WriteFile(package, "the older package");
    testsupport::FileSteps steps(failing);
    quicksfs::ZipWriter writer(package);
    int result = writer.Begin() ? writer.AddFolder(temp.Child("in")) : QSFS_E_IO;
    result = result == QSFS_OK ? writer.Finish() : (writer.Finish(), result);
    if (*failing == '\0') {
      EXPECT_EQ(result, QSFS_OK);
      EXPECT_LT(steps.Last("flush"), steps.First("rename"));
      EXPECT_LT(steps.Last("write"), steps.First("flush"));
    } else {
      ASSERT_TRUE(steps.failed());
      EXPECT_NE(result, QSFS_OK);
      EXPECT_EQ(testsupport::ReadFile(package), "the older package");
    }
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(fs::u8path(temp.path()))) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "a temporary file was left";
  }
}

// The directory is read in blocks and each name judged as it comes: an
// unsafe entry refuses the package before the rest of the directory is
// read or held, and nothing is written. (A directory of a million folder
// entries with an unsafe last one peaks near the package's own size;
// docs/dev/benchmarks.md.)
TEST(QuickSfsTest, AnUnsafeEntryRefusesThePackageWhileItsDirectoryIsRead) {
  TempDir temp;
  std::vector<Crafted> entries = {{"../escape.txt", "x"}};
  for (int n = 0; n < 3000; ++n) entries.push_back({"folder" + std::to_string(n) + "/", ""});
  testsupport::WriteFile(temp.Child("first.zip"), CraftZip(entries));
  quicksfs::ZipReader reader;
  ASSERT_EQ(reader.Open(temp.Child("first.zip")), QSFS_OK);
  EXPECT_TRUE(reader.entries().empty()) << reader.entries().size() << " entries held after the unsafe one";
  EXPECT_EQ(reader.ExtractAll(temp.Child("out")), QSFS_E_UNSAFE);
  EXPECT_FALSE(fs::exists(fs::u8path(temp.Child("out"))));

  // Last: the same, nothing written; the folders before it are not made.
  std::rotate(entries.begin(), entries.begin() + 1, entries.end());
  testsupport::WriteFile(temp.Child("last.zip"), CraftZip(entries));
  EXPECT_EQ(QuickSfs().Unpack(temp.Child("last.zip"), temp.Child("out")), QSFS_E_UNSAFE);
  EXPECT_FALSE(fs::exists(fs::u8path(temp.Child("out"))));
  // Without the unsafe entry the folders unpack.
  entries.pop_back();
  testsupport::WriteFile(temp.Child("fine.zip"), CraftZip(entries));
  EXPECT_EQ(QuickSfs().Unpack(temp.Child("fine.zip"), temp.Child("out")), QSFS_OK);
  EXPECT_TRUE(fs::is_directory(fs::u8path(temp.Child("out/folder2999"))));
}

TEST(QuickSfsTest, EntryNameRules) {
  struct Case {
    const char* name;
    bool safe;
    std::vector<std::string> parts;
  };
  const Case kCases[] = {
      {"a/b.txt", true, {"a", "b.txt"}},
      {"./a//b/", true, {"a", "b"}},
      {"dir\\file.txt", true, {"dir", "file.txt"}},
      {"/", false, {}},
      {"", false, {}},
      {"a/../b", false, {}},
      {"../b", false, {}},
      {"/abs", false, {}},
      {"D:/x", false, {}},
  };
  for (const Case& test : kCases) {
    quicksfs::EntryPath path;
    EXPECT_EQ(quicksfs::ParseEntryName(test.name, &path), test.safe) << test.name;
    if (test.safe) {
      EXPECT_EQ(path.parts, test.parts) << test.name;
    }
  }
  quicksfs::EntryPath link;
  ASSERT_TRUE(quicksfs::ParseEntryName("a/b/link", &link));
  EXPECT_TRUE(quicksfs::IsContainedLinkTarget(link, "target"));
  EXPECT_TRUE(quicksfs::IsContainedLinkTarget(link, "../../top/file"));
  EXPECT_FALSE(quicksfs::IsContainedLinkTarget(link, "../../../outside"));
  EXPECT_FALSE(quicksfs::IsContainedLinkTarget(link, "sub/../../../../x"));  // ".." after a name may cross a link
  EXPECT_FALSE(quicksfs::IsContainedLinkTarget(link, "/etc/passwd"));
  EXPECT_FALSE(quicksfs::IsContainedLinkTarget(link, ""));
}

}  // namespace
