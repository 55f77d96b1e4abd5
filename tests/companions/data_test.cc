/*
 * Tests the Data library's in-place file encryption, mostly through the loaded library. Where the
 * file layer's fault seam has to see each step, the tests call the linked data:: functions
 * instead. A sealed file is a 44-byte header followed by chunks of up to 1 MiB, each stored with a
 * 16-byte tag, and several tests compute sizes and byte offsets from that layout. Beyond round
 * trips, the tests require that a failed, wrong-key or damaged decryption leaves the file byte for
 * byte as it was, with no temporary file beside it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "companion_libraries.h"
#include "data_format.h"
#include "file_cipher.h"
#include "file_steps.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Data;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

constexpr size_t kHeader = 44;
constexpr size_t kChunk = 1 << 20;
constexpr size_t kTag = 16;

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // Byte i is bits 3 to 10 of i * 7919, giving a fixed and varied byte sequence whose runs can be
  // searched for in the sealed output.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  return bytes;
}

size_t EntriesIn(const std::string& folder) {
  size_t count = 0;
  // Counts every entry, folders included; the tests expect 1, which is the file itself.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::u8path(folder))) ++count;
  return count;
}

TEST(DataTest, RoundTripsOfEverySizeAndPassword) {
  struct Case {
    size_t size;
    const char* password;
    const char* code;
  };
  const Case kCases[] = {
      {0, "pw", "code"},         {1, "pw", ""},
      {kChunk + 1, "密码", "代码"}, {3 * kChunk, "long password with spaces", "c"},
      {4096, nullptr, nullptr},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.size);
    TempDir temp;
    std::string path = temp.Child("文件.epf");
    WriteFile(path, Pattern(test.size));
    ASSERT_EQ(Data().Encrypt(path, test.password, test.code), DATA_OK);
    std::string sealed = ReadFile(path);
    // One tag per started chunk, and one for an empty file. kChunk + 1 bytes takes 2 chunks,
    // giving 44 + 1048577 + 32 = 1048653 bytes; 3 * kChunk takes 3 chunks, giving 44 + 3145728 +
    // 48 = 3145820.
    size_t chunks = test.size == 0 ? 1 : (test.size + kChunk - 1) / kChunk;
    EXPECT_EQ(sealed.size(), kHeader + test.size + chunks * kTag);
    if (test.size > 64) {
      // Skipped for small files, whose plaintext does not contain these 64 bytes, so the search
      // would prove nothing.
      EXPECT_EQ(sealed.find(Pattern(64)), std::string::npos);
    }
    ASSERT_EQ(Data().Decrypt(path, test.password, test.code), DATA_OK);
    EXPECT_EQ(ReadFile(path), Pattern(test.size));
    // Decryption must also remove whatever temporary file it used.
    EXPECT_EQ(EntriesIn(temp.path()), 1u);  // no temporary file left
  }
}

// Every file gets a salt and a nonce prefix of its own from the system's
// random source: two files of one password and content never share a key
// or a nonce, and their texts differ throughout.
TEST(DataTest, EveryFileHasItsOwnSaltAndNoncePrefix) {
  TempDir temp;
  std::set<std::string> salts, prefixes, bodies;
  for (int i = 0; i < 3; ++i) {
    std::string path = temp.Child("same" + std::to_string(i));
    WriteFile(path, "the same content");
    ASSERT_EQ(Data().Encrypt(path, "pw", "code"), DATA_OK);
    std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), data::kHeaderSize);
    // The salt starts at byte 20 and the nonce prefix at byte 36, the same offsets the damage test
    // flips.
    salts.insert(bytes.substr(20, data::kSaltSize));
    prefixes.insert(bytes.substr(36, data::kNoncePrefixSize));
    bodies.insert(bytes.substr(data::kHeaderSize));
  }
  EXPECT_EQ(salts.size(), 3u);
  EXPECT_EQ(prefixes.size(), 3u);
  EXPECT_EQ(prefixes.count(std::string(data::kNoncePrefixSize, '\0')), 0u);
  // The same content and password under different salts must still give three different bodies.
  EXPECT_EQ(bodies.size(), 3u);
}

// A file changed in place exists nowhere else, step by step (the file
// layer's fault seam): the new file is flushed before it is renamed over
// the old one, and a write, flush or rename that fails leaves the old file
// whole and no temporary file behind, both ways.
TEST(DataTest, FlushedBeforeTheRenameAndAFailedStepLosesNothing) {
  TempDir temp;
  const std::string path = temp.Child("doc.txt");
  const std::string plain(3u << 20, 'd');
  // "" runs with no fault and checks the order of the steps; each other name makes the first step
  // of that kind fail.
  for (const char* failing : {"", "write", "flush", "rename"}) {
    for (bool decrypting : {false, true}) {
      SCOPED_TRACE(std::string(decrypting ? "decrypt, " : "encrypt, ") + "failing " + failing);
      WriteFile(path, plain);
      if (decrypting) {
        // This runs before FileSteps exists, so the setup's own steps are neither recorded nor
        // failed.
        ASSERT_EQ(data::EncryptFile(path, "pw", "code"), DATA_OK);
      }
      const std::string before = ReadFile(path);
      testsupport::FileSteps steps(failing);
      // The linked data:: functions are called here, and their file steps go through the FileSteps
      // installed above.
      int result = decrypting ? data::DecryptFile(path, "pw", "code") : data::EncryptFile(path, "pw", "code");
      if (*failing == '\0') {
        EXPECT_EQ(result, DATA_OK);
        EXPECT_LT(steps.Last("flush"), steps.First("rename")) << "not on the disk before it replaces the file";
        EXPECT_LT(steps.Last("write"), steps.First("flush"));
      } else {
        ASSERT_TRUE(steps.failed());
        EXPECT_NE(result, DATA_OK);
        EXPECT_EQ(ReadFile(path), before);
      }
      size_t files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(temp.path()))) {
        files += entry.is_regular_file();
      }
      EXPECT_EQ(files, 1u) << "a temporary file was left";
    }
  }
}

TEST(DataTest, NullPasswordAndCodeAreTheEmptyTexts) {
  TempDir temp;
  std::string path = temp.Child("f");
  WriteFile(path, "secret");
  // Null and "" are swapped between the two directions to show that each side accepts the other.
  ASSERT_EQ(Data().Encrypt(path, nullptr, nullptr), DATA_OK);
  EXPECT_EQ(Data().Decrypt(path, "", ""), DATA_OK);
  ASSERT_EQ(Data().Encrypt(path, "", ""), DATA_OK);
  EXPECT_EQ(Data().Decrypt(path, nullptr, nullptr), DATA_OK);
  EXPECT_EQ(ReadFile(path), "secret");
}

TEST(DataTest, WrongPasswordOrCodeFailsAndLeavesTheFileAsItWas) {
  TempDir temp;
  std::string path = temp.Child("f");
  WriteFile(path, Pattern(5000));
  ASSERT_EQ(Data().Encrypt(path, "right", "code"), DATA_OK);
  const std::string sealed = ReadFile(path);
  struct Case {
    const char* password;
    const char* code;
  };
  // Each case differs from the right pair by letter case, by the code, or by a null that stands
  // for an empty text.
  for (const Case& wrong : {Case{"wrong", "code"}, Case{"right", "other"}, Case{"right", nullptr},
                            Case{nullptr, nullptr}, Case{"Right", "code"}}) {
    // Every wrong pair must fail authentication, not format, and must leave the sealed bytes as
    // they were.
    EXPECT_EQ(Data().Decrypt(path, wrong.password, wrong.code), DATA_E_AUTH);
    EXPECT_EQ(ReadFile(path), sealed);
  }
  EXPECT_EQ(EntriesIn(temp.path()), 1u);
}

// A page can start many decryptions at once; each key derivation holds its
// memory for its whole run. In a 32-bit process dozens at once left no
// address space, and a right password read as wrong: never again.
TEST(DataTest, ManyDecryptionsAtOnceAllSucceedWithTheRightPassword) {
  TempDir temp;
  constexpr int kFiles = 32;
  for (int n = 0; n < kFiles; ++n) {
    WriteFile(temp.Child("f" + std::to_string(n)), Pattern(3000 + n));
    ASSERT_EQ(Data().Encrypt(temp.Child("f" + std::to_string(n)), "right", "code"), DATA_OK);
  }
  std::vector<int> results(kFiles, -1);
  std::vector<std::thread> threads;
  for (int n = 0; n < kFiles; ++n) {
    // Each thread writes only its own slot of results, and n is captured by value, so no lock is
    // needed; a -1 left in a slot marks a thread that never stored.
    threads.emplace_back([&, n] { results[n] = Data().Decrypt(temp.Child("f" + std::to_string(n)), "right", "code"); });
  }
  for (auto& thread : threads) thread.join();
  for (int n = 0; n < kFiles; ++n) {
    EXPECT_EQ(results[n], DATA_OK) << n;
    // The sizes differ per file (3000 + n), so a file whose contents ended up under another file's
    // name would not match.
    EXPECT_TRUE(ReadFile(temp.Child("f" + std::to_string(n))) == Pattern(3000 + n)) << n;
  }
}

TEST(DataTest, EveryChangeToTheFileIsDetectedWithoutTouchingIt) {
  TempDir temp;
  std::string path = temp.Child("f");
  // 2 MiB + 100 bytes gives two full chunks and a last chunk of 100 bytes.
  WriteFile(path, Pattern(2 * kChunk + 100));  // three chunks
  ASSERT_EQ(Data().Encrypt(path, "pw", "code"), DATA_OK);
  const std::string sealed = ReadFile(path);
  // One full chunk as stored: 1 MiB of ciphertext plus its 16-byte tag, 1048592 bytes.
  const size_t stored = kChunk + kTag;
  struct Damage {
    const char* what;
    std::string bytes;
  };
  auto flipped = [&](size_t at) {
    std::string bytes = sealed;
    bytes[at] ^= 0x01;
    return bytes;
  };
  std::string swapped = sealed;
  // Swaps the first two stored chunks, each kept whole, so that only their order has changed.
  swapped.replace(kHeader, stored, sealed.substr(kHeader + stored, stored));
  swapped.replace(kHeader + stored, stored, sealed.substr(kHeader, stored));
  // Offsets 0, 6, 8, 20 and 36 are the header fields named in each case, and the first tag begins
  // at kHeader + kChunk. The cuts at chunk boundaries leave only whole chunks, so a missing final
  // chunk has to be noticed on its own.
  const Damage kDamages[] = {
      {"magic", flipped(0)},
      {"chunk size", flipped(6)},
      {"passes", flipped(8)},
      {"salt", flipped(20)},
      {"nonce", flipped(36)},
      {"first byte", flipped(kHeader)},
      {"first tag", flipped(kHeader + kChunk + 3)},
      {"middle chunk", flipped(kHeader + stored + 12345)},
      {"last byte", flipped(sealed.size() - 1)},
      {"cut in the header", sealed.substr(0, 30)},
      {"header only", sealed.substr(0, kHeader)},
      {"cut in a chunk", sealed.substr(0, kHeader + 1000)},
      {"cut after a chunk", sealed.substr(0, kHeader + stored)},
      {"cut after two chunks", sealed.substr(0, kHeader + 2 * stored)},
      {"last byte cut", sealed.substr(0, sealed.size() - 1)},
      {"byte added", sealed + "x"},
      {"chunks swapped", swapped},
      {"not encrypted", Pattern(1000)},
  };
  for (const Damage& damage : kDamages) {
    SCOPED_TRACE(damage.what);
    WriteFile(path, damage.bytes);
    // Any error code is accepted, but the file must stay as written and no temporary file may
    // remain.
    EXPECT_NE(Data().Decrypt(path, "pw", "code"), DATA_OK);
    EXPECT_EQ(ReadFile(path), damage.bytes);
    EXPECT_EQ(EntriesIn(temp.path()), 1u);
  }
}

// A header asking for more key-derivation work than the library ever writes
// is refused before any of it is done.
TEST(DataTest, CostlierKeyDerivationThanWrittenIsRefusedAtOnce) {
  TempDir temp;
  std::string path = temp.Child("f");
  WriteFile(path, Pattern(100));
  ASSERT_EQ(Data().Encrypt(path, "pw", "code"), DATA_OK);
  const std::string sealed = ReadFile(path);
  auto with = [&](size_t at, uint32_t value) {
    std::string bytes = sealed;
    // Writes value as 4 bytes, least significant first, over the header field at `at`.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    return bytes;
  };
  // Byte 8 holds the pass count, byte 12 the memory in KiB (so 1024 * 1024 is 1 GiB) and byte 16
  // the lane count, as the case labels give them.
  const std::pair<const char*, std::string> kCrafted[] = {
      {"16 passes", with(8, 16)},
      {"1 GiB", with(12, 1024 * 1024)},
      {"64 MiB + 1 KiB", with(12, 64 * 1024 + 1)},
      {"two lanes", with(16, 2)},
  };
  for (const auto& [what, bytes] : kCrafted) {
    SCOPED_TRACE(what);
    WriteFile(path, bytes);
    // DATA_E_FORMAT rather than DATA_E_AUTH means the header was refused before any key was
    // derived.
    EXPECT_EQ(Data().Decrypt(path, "pw", "code"), DATA_E_FORMAT);
    EXPECT_EQ(ReadFile(path), bytes);
  }
}

TEST(DataTest, MissingFilesAndBadArgumentsFail) {
  TempDir temp;
  EXPECT_EQ(Data().Encrypt(temp.Child("missing"), "pw", "c"), DATA_E_IO);
  EXPECT_EQ(Data().Decrypt(temp.Child("missing"), "pw", "c"), DATA_E_IO);
  // A folder path fails as I/O, the same as a missing file.
  EXPECT_EQ(Data().Encrypt(temp.path(), "pw", "c"), DATA_E_IO);  // a folder
  // The raw exports are called here because the wrappers take std::string and cannot pass a null
  // path.
  EXPECT_EQ(Data().encrypt(nullptr, 0, "pw", "c", 0, 0, 0), DATA_E_ARGUMENT);
  EXPECT_EQ(Data().decrypt("", 0, "pw", "c", 0, 0, 0), DATA_E_ARGUMENT);
}

}  // namespace
