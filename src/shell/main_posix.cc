#include <gtk/gtk.h>

#include "shell/crash_handler.h"
#include "shell/shell_main.h"
#include "shell/window_class_posix.h"

int main(int argc, char** argv) {
  // The crash handler starts the program again to show its message.
  int helper_result = shell::MaybeShowCrashMessage(argc, argv);
  if (helper_result >= 0) return helper_result;
  shell::SetWindowClassNames();
  return shell::RunShell(nullptr, 0);
}
