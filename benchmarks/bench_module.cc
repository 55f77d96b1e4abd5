// benchsink.pln: where the bench page reports. "mark" writes its arguments
// (the page's wall-clock time in milliseconds) to $QOR_BENCH_MARK, "report"
// its arguments to $QOR_BENCH_OUT; "size" answers the length of its
// arguments.
#include <cstdlib>
#include <fstream>
#include <string>

#include "base2/text_convert.h"
#include "common/pln_interface.h"

namespace {

void WriteTo(const char* variable, const PlnChar* args) {
  std::string text;
  for (; *args; ++args) text += static_cast<char>(*args);  // the page sends ASCII
  if (const char* path = std::getenv(variable)) std::ofstream(path) << text;
}

}  // namespace

PLN_EXPORT int PLN_CALL PlnInitiliaze() { return 0; }
PLN_EXPORT int PLN_CALL PlnSetParam(const char*, intptr_t) { return 0; }

PLN_EXPORT int PLN_CALL PlnOnProcessMessage(const char* action, const PlnChar* args, PlnChar* answer,
                                            int32_t* answer_bytes) {
  std::string name = action;
  if (name == "size") {
    std::string digits = std::to_string(base2::Utf16Length(args));
    for (size_t i = 0; i < digits.size(); ++i) answer[i] = static_cast<PlnChar>(digits[i]);
    answer[digits.size()] = 0;
    *answer_bytes = static_cast<int32_t>(digits.size() * sizeof(PlnChar));
  } else if (name == "mark") {
    WriteTo("QOR_BENCH_MARK", args);
  } else if (name == "report") {
    WriteTo("QOR_BENCH_OUT", args);
  }
  return 0;
}
