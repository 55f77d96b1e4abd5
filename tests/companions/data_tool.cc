// data_tool enc|dec <path> <password> <code>: one call into the Data library
// beside this program; exits with its result. The two builds of the library
// exchange files through it.

#include <cstdio>
#include <string>

#include "base2/text_convert.h"
#include "companion_libraries.h"
#include "platform/system_text.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: data_tool enc|dec <path> <password> <code>\n");
    return 100;
  }
  // Arguments arrive in the system code page; the library takes that too.
  const testsupport::DataLibrary& data = testsupport::Data();
  std::string path = platform::SystemToUtf8(argv[2]);
  return std::string(argv[1]) == "enc" ? data.Encrypt(path, argv[3], argv[4]) : data.Decrypt(path, argv[3], argv[4]);
}
