/*
 * Loads the companion libraries from the test binary's folder and gives the tests typed access to
 * their C exports, along with some file helpers. Load and Export report a problem as a non-fatal
 * test failure and return null. Each accessor builds its table once, in a function-local static,
 * and returns that table for the rest of the process. The wrappers convert UTF-8 paths to system
 * text before every call. WriteTree and ReadTree share one Tree form, so a tree that was written
 * can be read back and compared whole.
 */
#include "companion_libraries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base2/text_convert.h"
#include "platform/native_library.h"
#include "platform/paths.h"
#include "platform/system_text.h"
#include "support/temp_dir.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

platform::NativeLibrary* Load(const std::string& base) {
  std::string path = platform::ExecutableDir() + "/" + CompanionFileName(base);
  platform::NativeLibrary::Failure why;
  // Kept for the whole test run.
  platform::NativeLibrary* library = platform::NativeLibrary::Load(platform::Utf8Path{path}, &why).release();
  // On failure the result is null and the test carries on; Export then yields null functions for
  // this library.
  if (!library) ADD_FAILURE() << "cannot load " << why.Describe();
  return library;
}

template <typename Function>
Function Export(platform::NativeLibrary* library, const char* name) {
  // A null library gives a null function, so one failed load also adds one failure per export.
  Function function = library ? reinterpret_cast<Function>(library->GetFunction(name)) : nullptr;
  if (!function) ADD_FAILURE() << "no export " << name;
  return function;
}

std::string System(const std::string& utf8) { return platform::Utf8ToSystem(utf8); }

}  // namespace

const QuickSfsLibrary& QuickSfs() {
  // The lambda runs only on the first call; every later call returns the same table.
  static const QuickSfsLibrary library = [] {
    platform::NativeLibrary* handle = Load("QuickSfs");
    return QuickSfsLibrary{Export<QSFS_HANDLE (*)(const char*, int)>(handle, "QSFS_Open"),
                           Export<int (*)(QSFS_HANDLE, const char*)>(handle, "QSFS_AddAllFiles"),
                           Export<int (*)(QSFS_HANDLE, const char*)>(handle, "QSFS_ExtractAllFiles"),
                           Export<int (*)(QSFS_HANDLE)>(handle, "QSFS_Close")};
  }();
  return library;
}

int QuickSfsLibrary::Pack(const std::string& package, const std::string& folder) const {
  QSFS_HANDLE handle = open(System(package).c_str(), QSFS_MODE_CREATE);
  if (!handle) return -1;
  int added = add_all(handle, System(folder).c_str());
  // close runs whether or not the add succeeded, so the handle is released either way.
  int closed = close(handle);
  // The add code wins over the close code: add 5 with close 0 gives 5, and add 0 with close 7
  // gives 7.
  return added != 0 ? added : closed;
}

int QuickSfsLibrary::Unpack(const std::string& package, const std::string& folder) const {
  QSFS_HANDLE handle = open(System(package).c_str(), QSFS_MODE_READ);
  if (!handle) return -1;
  int extracted = extract_all(handle, System(folder).c_str());
  int closed = close(handle);
  return extracted != 0 ? extracted : closed;
}

const DataLibrary& Data() {
  static const DataLibrary library = [] {
    platform::NativeLibrary* handle = Load("Data");
    // The platform file decides how the two functions are looked up, and either one may come back
    // null.
    auto encrypt = reinterpret_cast<DATA_FILE_FUNCTION>(DataExport(handle, true));
    auto decrypt = reinterpret_cast<DATA_FILE_FUNCTION>(DataExport(handle, false));
    if (!encrypt || !decrypt) ADD_FAILURE() << "Data's exports are missing";
    return DataLibrary{encrypt, decrypt};
  }();
  return library;
}

int DataLibrary::Encrypt(const std::string& path, const char* password, const char* code) const {
  // All the remaining arguments are passed as zero.
  return encrypt(System(path).c_str(), 0, password, code, 0, 0, 0);
}

int DataLibrary::Decrypt(const std::string& path, const char* password, const char* code) const {
  return decrypt(System(path).c_str(), 0, password, code, 0, 0, 0);
}

CheckWavFunction CheckWav() {
  static const CheckWavFunction function = Export<CheckWavFunction>(Load("check_audio"), "check_wav_process");
  return function;
}

void WriteSparseSample(const std::string& path, uint64_t size) {
  // Writing "start", seeking to size - 3 and writing "end" leaves a file of exactly size bytes
  // whose gap reads as zeros.
  std::ofstream file(fs::u8path(path), std::ios::binary);
  file << "start";
  file.seekp(static_cast<std::streamoff>(size - 3));
  file << "end";
  ASSERT_TRUE(file.good()) << path;
}

bool ReadsAsSparseSample(const std::string& path, uint64_t size) {
  std::ifstream file(fs::u8path(path), std::ios::binary);
  char head[5] = {}, tail[3] = {};
  file.read(head, 5);
  file.seekg(static_cast<std::streamoff>(size - 3));
  file.read(tail, 3);
  // good() is false if either read came up short, and the size check rejects a file that has
  // anything past "end".
  return file.good() && fs::file_size(fs::u8path(path)) == size && std::string(head, 5) == "start" &&
         std::string(tail, 3) == "end";
}

void WriteTree(const std::string& root, const Tree& tree) {
  for (const auto& [name, bytes] : tree) {
    fs::path path = fs::u8path(root + "/" + name);
    // A trailing '/' marks a folder. A file's parent folders are made first, so "a/b/c.txt" needs
    // no entry for "a/".
    if (name.back() == '/') {
      fs::create_directories(path);
    } else {
      fs::create_directories(path.parent_path());
      WriteFile(root + "/" + name, bytes);
    }
  }
}

Tree ReadTree(const std::string& root) {
  Tree tree;
  fs::path base = fs::u8path(root);
  for (auto it = fs::recursive_directory_iterator(base); it != fs::recursive_directory_iterator(); ++it) {
    // Names are relative to root and separated by '/', which matches what WriteTree accepts.
    std::string name = it->path().lexically_relative(base).generic_u8string();
    if (it->is_symlink()) {
      // A link is stored as "-> " plus its target and is not descended into, so a link to a folder
      // does not repeat that folder's contents.
      tree[name] = "-> " + fs::read_symlink(it->path()).generic_u8string();
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      tree[name + "/"] = "";
    } else {
      tree[name] = ReadFile(it->path().u8string());
    }
  }
  return tree;
}

}  // namespace testsupport
