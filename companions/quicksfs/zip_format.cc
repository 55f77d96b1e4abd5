/*
 * Converts Unix times to the packed MS-DOS date and time that ZIP headers carry, and back, both
 * taken as local time, so a round trip drops odd seconds.
 */
#include "zip_format.h"

#include <ctime>

#include "common/native_file.h"

namespace quicksfs {

uint32_t DosDateTime(int64_t unix_time) {
  std::tm local = {};
  // Bits are year since 1980 (7), month (4) and day (5): month 1, day 1, year 0 is 1980-01-01 at
  // midnight.
  if (!companion::ToLocalTime(unix_time, &local) || local.tm_year < 80) return (1u << 5 | 1u) << 16;  // 1980-01-01
  uint32_t date = static_cast<uint32_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // Seconds are stored halved, so 59 s reads back as 58 s.
  uint32_t time = static_cast<uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return (date << 16) | time;
}

int64_t UnixTimeOfDos(uint32_t dos_date_time) {
  std::tm local = {};
  uint32_t date = dos_date_time >> 16, time = dos_date_time & 0xFFFF;
  local.tm_year = static_cast<int>((date >> 9) + 80);
  local.tm_mon = static_cast<int>(((date >> 5) & 15) - 1);
  local.tm_mday = static_cast<int>(date & 31);
  local.tm_hour = static_cast<int>(time >> 11);
  local.tm_min = static_cast<int>((time >> 5) & 63);
  local.tm_sec = static_cast<int>((time & 31) * 2);
  // -1 lets mktime decide whether daylight saving applies to that local time.
  local.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&local));
}

}  // namespace quicksfs
