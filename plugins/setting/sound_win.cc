/*
 * Windows versions of the sound queries: the multimedia API counts wave devices, and SetupAPI
 * lists every present device of any class to find the first one of class "MEDIA" described as "USB
 * Audio Device". Property reads one registry property of a listed device as text. Once the device
 * list was created, it is destroyed before FindHeadsetDevice returns.
 */
#include <windows.h>
// After windows.h:
#include <mmsystem.h>
#include <setupapi.h>

#include <cstring>

#include "machine.h"

namespace setting {
namespace {

std::optional<std::string> Property(HDEVINFO devices, SP_DEVINFO_DATA* device, DWORD property) {
  char buffer[259] = {};
  // The size handed over is one byte short of the zeroed buffer, so the last byte stays zero and
  // the text is terminated even when the property fills the rest.
  if (!SetupDiGetDeviceRegistryPropertyA(devices, device, property, nullptr, reinterpret_cast<BYTE*>(buffer),
                                         sizeof(buffer) - 1, nullptr)) {
    return std::nullopt;
  }
  return std::string(buffer);
}

}  // namespace

std::pair<int, int> WaveDeviceCounts() {
  int capture = static_cast<int>(waveInGetNumDevs());
  int playback = static_cast<int>(waveOutGetNumDevs());
  return {capture, playback};
}

HeadsetSearch FindHeadsetDevice() {
  HeadsetSearch search;
  HDEVINFO devices = SetupDiGetClassDevsA(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT);
  // When the list cannot be made, `listed` stays false and no headset is reported.
  if (devices == INVALID_HANDLE_VALUE) return search;
  search.listed = true;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(device);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    std::optional<std::string> device_class = Property(devices, &device, SPDRP_CLASS);
    std::optional<std::string> description = Property(devices, &device, SPDRP_DEVICEDESC);
    if (!device_class || !description || *device_class != "MEDIA" || *description != "USB Audio Device") continue;
    HeadsetDevice headset{*device_class, *description, Property(devices, &device, SPDRP_MFG), false};
    // driver_available becomes true whenever a compatible-driver list can be built for the device;
    // the list is destroyed again right after.
    if (SetupDiBuildDriverInfoList(devices, &device, SPDIT_COMPATDRIVER)) {
      SP_DRVINFO_DATA_A driver{};
      driver.cbSize = sizeof(driver);
      for (DWORD entry = 0; SetupDiEnumDriverInfoA(devices, &device, SPDIT_COMPATDRIVER, entry, &driver); ++entry) {
      }
      headset.driver_available = true;
      SetupDiDestroyDriverInfoList(devices, &device, SPDIT_COMPATDRIVER);
    }
    search.headset = headset;
    // Only the first matching device is reported.
    break;
  }
  SetupDiDestroyDeviceInfoList(devices);
  return search;
}

unsigned long CurrentThreadNumber() { return GetCurrentThreadId(); }

}  // namespace setting
