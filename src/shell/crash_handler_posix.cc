#include "shell/crash_handler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base2/file_path.h"
#include "base2/string_util.h"
#include "platform/logging.h"
#include "platform/paths.h"
#include "platform/program_texts.h"

namespace shell {
namespace {

constexpr char kShowMessageArgument[] = "--qor-show-crash-message";
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

// Filled at install time: the handler allocates nothing, takes no lock and
// calls only what is safe in a signal handler. The crash may have happened
// inside malloc, with its locks held.
char g_report_path[4096];
char g_report_temp_path[4096];
char g_executable[4096];
char g_log_line[4096 + 64];
char* g_helper_argv[3];

// The thread that is handling a crash; others that fail meanwhile wait for
// it to end the process.
std::atomic<pid_t> g_crashing_thread{0};

void WriteText(int fd, const char* text) {
  ssize_t ignored = write(fd, text, std::strlen(text));
  (void)ignored;
}

void WriteNumber(int fd, unsigned long long value, int base) {
  char text[65];
  base2::FormatUnsigned(value, static_cast<unsigned>(base), text);
  WriteText(fd, text);
}

// The report goes to a temporary file first: crash_report.txt is always a
// whole report, this one or the one before.
void WriteReport(int signal_number, const siginfo_t* info) {
  int fd = open(g_report_temp_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  WriteText(fd, "Fatal signal ");
  WriteNumber(fd, static_cast<unsigned>(signal_number), 10);
  WriteText(fd, " (");
  WriteText(fd, sigabbrev_np(signal_number) ? sigabbrev_np(signal_number) : "?");
  WriteText(fd, ") at address 0x");
  WriteNumber(fd, reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr), 16);
  WriteText(fd, "\nProcess ");
  WriteNumber(fd, static_cast<unsigned>(getpid()), 10);
  WriteText(fd, "\nBacktrace:\n");
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), fd);
  fsync(fd);
  close(fd);
  rename(g_report_temp_path, g_report_path);
}

// The message needs a toolkit, which a signal handler cannot use: a helper
// process shows it while this thread waits, as on Windows. vfork shares
// this process's memory until execve and runs no fork handlers, so it works
// even when the heap is broken.
void ShowMessage() {
  pid_t helper = vfork();
  if (helper == 0) {
    execve(g_executable, g_helper_argv, environ);
    _exit(127);
  }
  if (helper > 0) {
    int status = 0;
    while (waitpid(helper, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void OnFatalSignal(int signal_number, siginfo_t* info, void*) {
  pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
  pid_t none = 0;
  if (!g_crashing_thread.compare_exchange_strong(none, self)) {
    if (none != self) {
      for (;;) pause();  // another thread is reporting; it ends the process
    }
    // This thread failed again inside the handler: end at once.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  WriteReport(signal_number, info);
  logging::WriteLogLineFromSignalHandler(__FILE__, __LINE__, logging::LOG_ERROR, g_log_line);
  ShowMessage();
  // The default action ends the process when this handler returns (the
  // failing instruction runs again) or at once for a raised signal.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_sigaction = &OnFatalSignal;
  // No SA_RESETHAND: a second thread failing meanwhile must meet this
  // handler (and wait), not the default action.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kFatalSignals) sigaction(signal_number, &action, nullptr);
}

bool HandlersInPlace() {
  for (int signal_number : kFatalSignals) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0) return false;
    if (!(current.sa_flags & SA_SIGINFO) || current.sa_sigaction != &OnFatalSignal) return false;
  }
  return true;
}

void CopyInto(char* buffer, size_t size, const std::string& text) {
  std::snprintf(buffer, size, "%s", text.c_str());
}

}  // namespace

void InstallCrashFilter() {
  std::string report = base2::JoinPath(platform::ExecutableDir(), "crash_report.txt");
  CopyInto(g_report_path, sizeof(g_report_path), report);
  CopyInto(g_report_temp_path, sizeof(g_report_temp_path), report + ".tmp");
  CopyInto(g_executable, sizeof(g_executable), platform::ExecutablePath());
  CopyInto(g_log_line, sizeof(g_log_line), "【shell::CrashHandler】the program failed; crash report: " + report);
  g_helper_argv[0] = g_executable;
  g_helper_argv[1] = const_cast<char*>(kShowMessageArgument);
  g_helper_argv[2] = nullptr;
  // backtrace() loads its unwinder on first use; do that now, not in the handler.
  void* frame[1];
  backtrace(frame, 1);
  static char alternate_stack[64 * 1024];
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof(alternate_stack);
  sigaltstack(&stack, nullptr);
  // A log grown to the file-size limit must not end the program: the write
  // fails instead, and a failed log write is dropped.
  signal(SIGXFSZ, SIG_IGN);
  InstallHandlers();
}

void LockCrashFilter() {
  static bool locked = false;
  if (locked) return;
  locked = true;
  std::thread([] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      // A crash being handled puts the default action back itself.
      if (g_crashing_thread.load() != 0 || HandlersInPlace()) continue;
      LOG(WARNING) << "【shell::CrashHandler】a fatal-signal handler was replaced; the shell's is back in place";
      InstallHandlers();
    }
  }).detach();
}

int MaybeShowCrashMessage(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], kShowMessageArgument) != 0) return -1;
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                             platform::Texts().crash_message);
  gtk_window_set_title(GTK_WINDOW(dialog), platform::Texts().crash_caption);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return 0;
}

}  // namespace shell
