// Keeps the test modes on the X server until it is ended (for the Windows
// tests, which cannot add them from inside Wine). Writes argv[1] once ready.
#include <unistd.h>

#include <cstdio>

#include "xvfb_modes_posix.h"

int main(int argc, char** argv) {
  testsupport::AddedModes modes;
  if (!modes.added()) {
    std::fprintf(stderr, "no X display to add the test modes to\n");
    return 1;
  }
  if (argc > 1) {
    if (std::FILE* ready = std::fopen(argv[1], "w")) std::fclose(ready);
  }
  for (;;) pause();
}
