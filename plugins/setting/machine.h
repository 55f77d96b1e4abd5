#ifndef QOR_PLUGINS_SETTING_MACHINE_H_
#define QOR_PLUGINS_SETTING_MACHINE_H_

// What the setting tool asks of the machine, one file per platform. Texts
// are narrow system text. Thread-safe.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace setting {

enum class DriveKind { kUnknown, kNoRoot, kRemovable, kFixed, kRemote, kOptical, kRam };

struct Drive {
  std::string root;  // "C:\" on Windows, the mount point ending in "/" on Linux
  DriveKind kind = DriveKind::kUnknown;
  bool ready = false;  // sizes could be read
  uint64_t total_bytes = 0;
  uint64_t free_bytes = 0;  // available to the caller
};

struct DriveSet {
  int count = 0;  // Windows counts the drive bits, which may differ from the list
  std::vector<Drive> drives;
};

DriveSet ListDrives();

// The C run-time's existence test (access mode 0).
bool PathExists(const std::string& path);

using Resolution = std::pair<int, int>;
Resolution CurrentResolution();
// Distinct sizes of the primary display, in the order it first reports them.
std::vector<Resolution> DisplayModes();
// Asks for a dynamic change (not stored); whether it took is not reported.
void ChangeResolution(int width, int height);

// Wave-in and wave-out device counts.
std::pair<int, int> WaveDeviceCounts();

struct HeadsetDevice {
  std::string device_class;  // "MEDIA"
  std::string description;   // "USB Audio Device"
  std::optional<std::string> manufacturer;
  bool driver_available = false;
};
struct HeadsetSearch {
  bool listed = false;  // false when the device list could not be read
  std::optional<HeadsetDevice> headset;
};
// The first present headset: a USB audio device named exactly "USB Audio Device".
HeadsetSearch FindHeadsetDevice();

// The system's number of the calling thread, for log lines.
unsigned long CurrentThreadNumber();

}  // namespace setting

#endif  // QOR_PLUGINS_SETTING_MACHINE_H_
