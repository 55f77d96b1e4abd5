/*
 * Handles unhandled exceptions on Windows: a top-level filter shows the crash message, writes a
 * full-memory dump and lets the process end. LockCrashFilter overwrites the start of
 * SetUnhandledExceptionFilter in this process, so it must follow InstallCrashFilter, or the filter
 * itself could no longer be set.
 */
#include "shell/crash_handler.h"

#include <windows.h>
#include <dbghelp.h>

#include "platform/program_texts.h"
#include "platform/wide_text_win.h"

namespace shell {
namespace {

// The message box blocks, so the dump is written only after the user presses OK.
LONG WINAPI ShellCrashFilter(EXCEPTION_POINTERS* exception) {
  MessageBoxW(nullptr, platform::Utf8ToWide(platform::Texts().crash_message).c_str(),
              platform::Utf8ToWide(platform::Texts().crash_caption).c_str(),
              MB_OK);
  HANDLE file = CreateFileW(L"C:\\dumpfile.dmp", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  // If the dump file cannot be created, the process still ends, without a dump.
  if (file == INVALID_HANDLE_VALUE) return EXCEPTION_EXECUTE_HANDLER;
  MINIDUMP_EXCEPTION_INFORMATION information{};
  information.ThreadId = GetCurrentThreadId();
  information.ExceptionPointers = exception;
  information.ClientPointers = FALSE;
  MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpWithFullMemory, &information, nullptr,
                    nullptr);
  CloseHandle(file);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallCrashFilter() { SetUnhandledExceptionFilter(&ShellCrashFilter); }

void LockCrashFilter() {
  HMODULE kernel = LoadLibraryW(L"kernel32.dll");
  if (!kernel) return;
  void* target = reinterpret_cast<void*>(GetProcAddress(kernel, "SetUnhandledExceptionFilter"));
  if (!target) return;
  // xor eax, eax; ret 4: every later call returns null and changes nothing.
  const unsigned char patch[] = {0x33, 0xC0, 0xC2, 0x04, 0x00};
  DWORD old_protection = 0;
  HANDLE self = GetCurrentProcess();
  // If the code page cannot be made writable nothing is patched; after the write its old
  // protection is put back.
  if (!VirtualProtectEx(self, target, sizeof(patch), PAGE_EXECUTE_READWRITE, &old_protection)) return;
  WriteProcessMemory(self, target, patch, sizeof(patch), nullptr);
  VirtualProtectEx(self, target, sizeof(patch), old_protection, &old_protection);
}

int MaybeShowCrashMessage(int, char**) { return -1; }

}  // namespace shell
