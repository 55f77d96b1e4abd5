// Answers that end before their reported length: "any" writes an answer but
// leaves its length at 0; "inner" reports five units of "ab\0cd"; "over"
// writes nothing and reports twenty units.
#include <string>

#include "test_module.h"

PLN_EXPORT int PLN_CALL PlnInitiliaze() { return 0; }
PLN_EXPORT int PLN_CALL PlnSetParam(const char*, intptr_t) { return 0; }

PLN_EXPORT int PLN_CALL PlnOnProcessMessage(const char* action, const PlnChar*, PlnChar* answer,
                                            int32_t* answer_bytes) {
  if (std::string(action) == "over") {
    *answer_bytes = 20 * sizeof(PlnChar);
    return 0;
  }
  const char16_t text[] = u"ab\0cd";
  for (size_t i = 0; i < sizeof(text) / sizeof(text[0]); ++i) answer[i] = text[i];
  if (std::string(action) == "inner") *answer_bytes = 5 * sizeof(PlnChar);
  return 0;
}
