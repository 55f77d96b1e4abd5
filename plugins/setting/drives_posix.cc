/*
 * Lists the mounted file systems from /proc/self/mounts as drives. Each line is unescaped, then
 * filtered to non-loop /dev block devices and known network types; snap images are dropped. Mounts
 * whose source and type were already seen are skipped. KindOf classifies each drive from the file
 * system type, the device name and sysfs. ReadSizes fills in the sizes, taking them from a
 * "/statvfs" file when SystemRoot() is not empty and from statvfs() otherwise.
 */
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <regex>
#include <set>
#include <sstream>

#include "machine.h"
#include "system_root_posix.h"

// The drives are the mounted file systems a user cares about: block devices
// and network shares, not proc, sys, tmpfs, cgroups or snap's loop images.
namespace setting {
namespace {

// Mount table fields escape blanks and backslashes as \ooo.
std::string Unescape(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Example: "My\040Disk" becomes "My Disk". The bound makes sure three characters follow the
    // backslash; only the first is checked to be a digit.
    if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      // Skips the three octal digits; the loop's ++i then moves past them.
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool IsNetworkType(const std::string& type) {
  static const std::set<std::string> kNetwork = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs"};
  return kNetwork.count(type) > 0;
}

// The whole disk of a partition: "sdb1" → "sdb", "nvme0n1p2" → "nvme0n1".
std::string DiskOf(const std::string& partition) {
  // Partition suffixes "p<n>" are split off only for nvme and mmcblk names. Other names lose their
  // trailing digits instead, so "sda" stays "sda".
  static const std::regex kNumbered(R"(((?:nvme\d+n\d+)|(?:mmcblk\d+))p\d+)");
  std::smatch match;
  if (std::regex_match(partition, match, kNumbered)) return match[1];
  std::string disk = partition;
  while (!disk.empty() && std::isdigit(static_cast<unsigned char>(disk.back()))) disk.pop_back();
  return disk;
}

std::optional<std::string> BlockAttribute(const std::string& device, const char* attribute) {
  // The partition's own attribute is tried first, then the whole disk's, where "removable" is
  // found.
  if (auto value = ReadSystemFile("/sys/class/block/" + device + "/" + attribute)) return value;
  return ReadSystemFile("/sys/class/block/" + DiskOf(device) + "/" + attribute);
}

DriveKind KindOf(const std::string& source, const std::string& type) {
  if (IsNetworkType(type)) return DriveKind::kRemote;
  // With no '/' in the source, rfind gives npos and npos + 1 is 0, so the whole source is the
  // device name.
  std::string device = source.substr(source.rfind('/') + 1);
  if (device.rfind("sr", 0) == 0 || type == "iso9660" || type == "udf") return DriveKind::kOptical;
  if (device.rfind("ram", 0) == 0 || device.rfind("zram", 0) == 0) return DriveKind::kRam;
  // A missing attribute counts as not removable.
  if (BlockAttribute(device, "removable").value_or("0") == "1") return DriveKind::kRemovable;
  return DriveKind::kFixed;
}

bool ReadSizes(const std::string& mount_point, Drive* drive) {
  if (!SystemRoot().empty()) {
    // Each line is "<total> <free> <mount point>". The mount point is read to the end of the line,
    // so it may hold blanks.
    std::istringstream lines(ReadSystemFile("/statvfs").value_or(""));
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      uint64_t total = 0, free = 0;
      std::string point;
      if (fields >> total >> free && std::getline(fields >> std::ws, point) && point == mount_point) {
        drive->total_bytes = total;
        drive->free_bytes = free;
        return true;
      }
    }
    // A mount point missing from that file leaves the drive not ready.
    return false;
  }
  struct statvfs info {};
  if (statvfs(mount_point.c_str(), &info) != 0) return false;
  drive->total_bytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
  // f_bavail counts the blocks available to unprivileged callers, matching free_bytes' "available
  // to the caller".
  drive->free_bytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
  return true;
}

}  // namespace

bool PathExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

DriveSet ListDrives() {
  DriveSet set;
  std::set<std::string> sources;
  std::istringstream mounts(ReadSystemFile("/proc/self/mounts").value_or(""));
  for (std::string line; std::getline(mounts, line);) {
    std::istringstream fields(line);
    std::string source, point, type;
    if (!(fields >> source >> point >> type)) continue;
    source = Unescape(source);
    point = Unescape(point);
    // /dev/loop devices are excluded here, together with any source outside /dev.
    bool block = source.rfind("/dev/", 0) == 0 && source.rfind("/dev/loop", 0) != 0;
    if (!block && !IsNetworkType(type)) continue;
    if (type == "squashfs" || point.rfind("/snap/", 0) == 0) continue;
    // A bind mount repeats the source and type, so only its first mount point is listed.
    if (!sources.insert(source + " " + type).second) continue;  // a bind mount of one already listed
    Drive drive;
    drive.root = point.back() == '/' ? point : point + "/";
    drive.kind = KindOf(source, type);
    drive.ready = ReadSizes(point, &drive);
    set.drives.push_back(drive);
  }
  // On this platform the count always equals the length of the list.
  set.count = static_cast<int>(set.drives.size());
  return set;
}

}  // namespace setting
