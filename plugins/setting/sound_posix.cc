#include <alsa/asoundlib.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <cstring>

#include "machine.h"
#include "system_root_posix.h"

namespace setting {

// ALSA's PCM hints, without the "null" device that is always there.
std::pair<int, int> WaveDeviceCounts() {
  int capture = 0, playback = 0;
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) != 0) return {0, 0};
  for (void** hint = hints; *hint; ++hint) {
    char* name = snd_device_name_get_hint(*hint, "NAME");
    char* direction = snd_device_name_get_hint(*hint, "IOID");  // null: both ways
    if (name && std::strcmp(name, "null") != 0) {
      if (!direction || std::strcmp(direction, "Input") == 0) ++capture;
      if (!direction || std::strcmp(direction, "Output") == 0) ++playback;
    }
    free(name);
    free(direction);
  }
  snd_device_name_free_hint(hints);
  return {capture, playback};
}

// A USB device of the audio class (an interface of class 01) whose product
// name is exactly "USB Audio Device"; its driver is available when one of
// its interfaces is bound to a driver.
HeadsetSearch FindHeadsetDevice() {
  HeadsetSearch search;
  const std::string devices = "/sys/bus/usb/devices";
  DIR* folder = opendir(SystemPath(devices).c_str());
  if (!folder) {
    search.listed = SystemRoot().empty();  // a machine without USB lists no devices
    return search;
  }
  search.listed = true;
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder)) {
    if (entry->d_name[0] != '.' && !std::strchr(entry->d_name, ':')) names.push_back(entry->d_name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string device = devices + "/" + name;
    if (ReadSystemFile(device + "/product").value_or("") != "USB Audio Device") continue;
    bool audio = false, bound = false;
    if (DIR* interfaces = opendir(SystemPath(device).c_str())) {
      while (dirent* entry = readdir(interfaces)) {
        std::string interface = entry->d_name;
        if (interface.rfind(name + ":", 0) != 0) continue;
        if (ReadSystemFile(device + "/" + interface + "/bInterfaceClass").value_or("") != "01") continue;
        audio = true;
        struct stat info {};
        bound = bound || stat(SystemPath(device + "/" + interface + "/driver").c_str(), &info) == 0;
      }
      closedir(interfaces);
    }
    if (!audio) continue;
    search.headset = HeadsetDevice{"MEDIA", "USB Audio Device", ReadSystemFile(device + "/manufacturer"), bound};
    break;
  }
  return search;
}

unsigned long CurrentThreadNumber() { return static_cast<unsigned long>(syscall(SYS_gettid)); }

}  // namespace setting
