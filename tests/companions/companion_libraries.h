#ifndef QOR_TESTS_COMPANIONS_COMPANION_LIBRARIES_H_
#define QOR_TESTS_COMPANIONS_COMPANION_LIBRARIES_H_

// The outside libraries as the modules meet them: loaded from disk beside the
// test binary, called through their C exports with system-text paths.

#include <cstdint>
#include <map>
#include <string>

#include "check_audio.h"
#include "data.h"
#include "quicksfs.h"

namespace platform {
class NativeLibrary;
}

namespace testsupport {

struct QuickSfsLibrary {
  QSFS_HANDLE (*open)(const char*, int);
  int (*add_all)(QSFS_HANDLE, const char*);
  int (*extract_all)(QSFS_HANDLE, const char*);
  int (*close)(QSFS_HANDLE);

  // Open, add, close with UTF-8 paths; the first non-zero code, or 0.
  int Pack(const std::string& package, const std::string& folder) const;
  // Open, extract, close; -1 when the package does not open.
  int Unpack(const std::string& package, const std::string& folder) const;
};
const QuickSfsLibrary& QuickSfs();

struct DataLibrary {
  DATA_FILE_FUNCTION encrypt;
  DATA_FILE_FUNCTION decrypt;
  int Encrypt(const std::string& path, const char* password, const char* code) const;
  int Decrypt(const std::string& path, const char* password, const char* code) const;
};
const DataLibrary& Data();

using CheckWavFunction = int (*)(const char*, float*, float*, float*, double);
CheckWavFunction CheckWav();

// Per platform: the library's file name for a base name ("QuickSfs"), and
// Data's two functions as this platform exports them.
std::string CompanionFileName(const std::string& base);
void* DataExport(platform::NativeLibrary* library, bool encrypt);

// A sparse file of `size` bytes: "start", zeros, "end". ReadsAsSparseSample
// tells whether a file is that again.
void WriteSparseSample(const std::string& path, uint64_t size);
bool ReadsAsSparseSample(const std::string& path, uint64_t size);

// A folder's contents: relative '/'-separated names to bytes; folders end in
// '/' and map to "".
using Tree = std::map<std::string, std::string>;
void WriteTree(const std::string& root, const Tree& tree);
Tree ReadTree(const std::string& root);

}  // namespace testsupport

#endif  // QOR_TESTS_COMPANIONS_COMPANION_LIBRARIES_H_
