/*
 * Lists the drives with Win32 calls, reading each drive's type and its total and caller-available
 * space.
 */
#include <windows.h>
// After windows.h:
#include <io.h>

#include <bitset>
#include <vector>

#include "machine.h"

namespace setting {
namespace {

DriveKind KindOf(UINT type) {
  switch (type) {
    case DRIVE_NO_ROOT_DIR: return DriveKind::kNoRoot;
    case DRIVE_REMOVABLE: return DriveKind::kRemovable;
    case DRIVE_FIXED: return DriveKind::kFixed;
    case DRIVE_REMOTE: return DriveKind::kRemote;
    case DRIVE_CDROM: return DriveKind::kOptical;
    case DRIVE_RAMDISK: return DriveKind::kRam;
    default: return DriveKind::kUnknown;
  }
}

}  // namespace

bool PathExists(const std::string& path) { return _access(path.c_str(), 0) == 0; }

DriveSet ListDrives() {
  DriveSet set;
  // Counts the set bits of the drive mask, one bit per drive letter.
  set.count = static_cast<int>(std::bitset<32>(GetLogicalDrives()).count());
  DWORD length = GetLogicalDriveStringsA(0, nullptr);
  // The first call gives the needed length; one extra zero keeps the buffer terminated.
  std::vector<char> roots(length + 1, '\0');
  length = GetLogicalDriveStringsA(length, roots.data());
  // Each entry is four characters, "C:\" followed by its terminator, so the letter sits at each
  // multiple of 4.
  for (DWORD entry = 0; entry < length / 4; ++entry) {
    Drive drive;
    drive.root = std::string(1, roots[entry * 4]) + ":\\";
    drive.kind = KindOf(GetDriveTypeA(drive.root.c_str()));
    ULARGE_INTEGER available{}, total{}, free{};
    drive.ready = GetDiskFreeSpaceExA(drive.root.c_str(), &available, &total, &free) != 0;
    drive.total_bytes = total.QuadPart;
    // The caller-available bytes are used, not the disk's total free bytes; a drive that is not
    // ready keeps zeros.
    drive.free_bytes = available.QuadPart;
    set.drives.push_back(drive);
  }
  return set;
}

}  // namespace setting
