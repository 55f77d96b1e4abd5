#include "platform/instance_counter.h"

#include <windows.h>

#include <cwchar>

// The running copies, in a data section that the loader shares between all
// processes of this executable file. A plain counter would stay raised for a
// copy that was killed (TerminateProcess) while another process of the file
// keeps the section alive, and refuse every later start; so each copy holds a
// slot with its process id and start time instead, and only copies that are
// still alive are counted.
namespace {

struct InstanceSlot {
  volatile LONG process_id;
  volatile LONG start_low;  // creation time; 0 while being filled in
  volatile LONG start_high;
};

constexpr int kSlots = 64;

}  // namespace

__attribute__((section("Shared"), shared)) InstanceSlot InstanceSlots[kSlots] = {};

namespace {

FILETIME StartTimeOf(HANDLE process) {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(process, &created, &exited, &kernel, &user);
  return created;
}

// True while the process of `slot` runs; a dead one's slot is freed.
bool IsAlive(InstanceSlot& slot) {
  LONG process_id = slot.process_id;
  LONG start_low = slot.start_low, start_high = slot.start_high;
  if (process_id == 0) return false;
  if (start_low == 0 && start_high == 0) return true;  // being filled in
  bool alive = false;
  if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process_id))) {
    DWORD exit_code = 0;
    FILETIME started = StartTimeOf(process);
    alive = GetExitCodeProcess(process, &exit_code) && exit_code == STILL_ACTIVE &&
            static_cast<LONG>(started.dwLowDateTime) == start_low &&
            static_cast<LONG>(started.dwHighDateTime) == start_high;
    CloseHandle(process);
  }
  if (!alive) {
    // The dead copy's start time goes before its slot is freed: a copy that
    // claims the slot next then looks "being filled in" until it has written
    // its own, never dead. Only the times read here are cleared, so a slot
    // claimed meanwhile by another copy keeps its own.
    InterlockedCompareExchange(&slot.start_low, 0, start_low);
    InterlockedCompareExchange(&slot.start_high, 0, start_high);
    InterlockedCompareExchange(&slot.process_id, 0, process_id);
  }
  return alive;
}

}  // namespace

namespace platform {

int InstanceCount() {
  int count = 0;
  for (InstanceSlot& slot : InstanceSlots) count += IsAlive(slot) ? 1 : 0;
  return count;
}

void RaiseInstanceCount() {
  LONG self = static_cast<LONG>(GetCurrentProcessId());
  for (InstanceSlot& slot : InstanceSlots) {
    if (!IsAlive(slot) && InterlockedCompareExchange(&slot.process_id, self, 0) == 0) {
      FILETIME started = StartTimeOf(GetCurrentProcess());
      InterlockedExchange(&slot.start_high, static_cast<LONG>(started.dwHighDateTime));
      InterlockedExchange(&slot.start_low, static_cast<LONG>(started.dwLowDateTime));
      return;
    }
  }
}

void LowerInstanceCount() {
  LONG self = static_cast<LONG>(GetCurrentProcessId());
  for (InstanceSlot& slot : InstanceSlots) {
    if (slot.process_id == self) {
      slot.start_low = 0;
      slot.start_high = 0;
      InterlockedCompareExchange(&slot.process_id, 0, self);
      return;
    }
  }
}

// The role is a named mutex owned by the first copy. A copy that finds it
// owned gives it up at once; one that finds it abandoned (the first copy
// died) takes it over.
bool ClaimFirstCopy() {
  static const bool first = [] {
    wchar_t path[MAX_PATH * 2] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    unsigned long long hash = 1469598103934665603ULL;  // FNV-1a of the lower-case path
    for (DWORD i = 0; i < length; ++i) {
      hash ^= static_cast<unsigned long long>(towlower(path[i]));
      hash *= 1099511628211ULL;
    }
    wchar_t name[96];
    swprintf(name, 96, L"Local\\QorShellFirstCopy-%016llx", hash);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    if (!mutex) return false;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return true;  // kept until the process ends
    if (WaitForSingleObject(mutex, 0) == WAIT_ABANDONED) return true;
    CloseHandle(mutex);
    return false;
  }();
  return first;
}

}  // namespace platform
