/*
 * Gives the Windows answers to the same platform questions. Deletion is blocked by holding an open
 * handle, and the crash report is a minidump at a fixed path, recognised by its leading signature.
 */
#include <windows.h>

#include "platform/wide_text_win.h"
#include "support/platform_facts.h"

namespace testsupport {

bool ExceptionsCrossModuleBoundaries() { return false; }

size_t OpenHandleCount() {
  DWORD count = 0;
  // The result of the call is ignored, so a failure returns 0.
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}

std::shared_ptr<void> HoldUndeletable(const std::string& path) {
  // The share mode allows only reading, so opening the file for deletion fails until the last
  // shared_ptr copy closes the handle.
  HANDLE file = CreateFileW(platform::Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  return std::shared_ptr<void>(file, [](void* handle) { CloseHandle(handle); });
}

namespace {
LONG WINAPI ForeignFilter(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }
}  // namespace

// Returns true only if no filter was installed before. The installed filter stays and passes every
// exception on to the next handler.
bool TryToReplaceCrashHandler() { return SetUnhandledExceptionFilter(&ForeignFilter) == nullptr; }

void CrashNow() { *static_cast<volatile int*>(nullptr) = 1; }

std::string CrashReportPath() { return "C:\\dumpfile.dmp"; }

bool LooksLikeCrashReport(const std::string& contents) { return contents.rfind("MDMP", 0) == 0; }

bool IsHiddenToUser(const std::string& path) {
  DWORD attributes = GetFileAttributesW(platform::Utf8ToWide(path).c_str());
  const DWORD kHidden = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  // Both the hidden and the system bits are needed. A missing path counts as not hidden.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kHidden) == kHidden;
}

}  // namespace testsupport
