// Blocks until the file named by the environment variable QOR_TEST_RELEASE
// exists (and says so with "<that name>.waiting"): in PlnInitiliaze when built with HANG_IN_INIT, else in every call,
// which then answers "released".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "test_module.h"

namespace {

void WaitForRelease() {
  const char* release = std::getenv("QOR_TEST_RELEASE");
  // "<release>.waiting" tells the test that a call is held.
  if (release) {
    if (std::FILE* waiting = std::fopen((std::string(release) + ".waiting").c_str(), "wb")) std::fclose(waiting);
  }
  for (;;) {
    if (release) {
      if (std::FILE* file = std::fopen(release, "rb")) {
        std::fclose(file);
        return;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

PLN_EXPORT int PLN_CALL PlnInitiliaze() {
#ifdef HANG_IN_INIT
  WaitForRelease();
#endif
  return 0;
}

PLN_EXPORT int PLN_CALL PlnSetParam(const char*, intptr_t) { return 0; }

PLN_EXPORT int PLN_CALL PlnOnProcessMessage(const char*, const PlnChar*, PlnChar* answer, int32_t* answer_bytes) {
#ifndef HANG_IN_INIT
  WaitForRelease();
#endif
  testmodule::WriteAnswer(u"released", answer, answer_bytes);
  return 0;
}
