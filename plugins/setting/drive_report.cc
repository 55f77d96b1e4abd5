/*
 * Builds the drive page's text in UTF-8 and converts it to system text once at the end. Each
 * drive's kind label comes from KindText, and byte counts are turned into megabytes. Total and
 * free space are formatted in two different ways.
 */
#include "drive_report.h"

#include <cstdio>
#include <sstream>

#include "base2/text_convert.h"
#include "platform/system_text.h"

namespace setting {
namespace {

const char* KindText(DriveKind kind) {
  switch (kind) {
    case DriveKind::kUnknown: return "未知设备";
    // A drive with no root gets no kind label, only its root.
    case DriveKind::kNoRoot: return "";
    case DriveKind::kRemovable: return "可移动式磁盘";
    case DriveKind::kFixed: return "硬盘";
    case DriveKind::kRemote: return "网络磁盘";
    case DriveKind::kOptical: return "光驱";
    case DriveKind::kRam: return "虚拟RAM磁盘";
  }
  return "";
}

// Example: 2,000,000 bytes gives about 1.90735 MB.
float Megabytes(uint64_t bytes) { return static_cast<float>(bytes) * (1.0f / 1024) * (1.0f / 1024); }

}  // namespace

std::string DefaultStreamNumber(float value) {
  std::ostringstream stream;
  stream << value;
  std::string text = stream.str();
  size_t exponent = text.find_first_of("eE");
  // Pads the exponent to three digits: "1.90735e+06" becomes "1.90735e+006". The bound requires at
  // least one digit after the sign.
  if (exponent != std::string::npos && exponent + 2 < text.size()) {
    std::string digits = text.substr(exponent + 2);
    while (digits.size() < 3) digits = "0" + digits;
    text = text.substr(0, exponent + 2) + digits;
  }
  return text;
}

std::string DriveReport(const DriveSet& set) {
  std::string report = "逻辑磁盘数量:" + std::to_string(set.count) + "\r\n";
  for (const Drive& drive : set.drives) {
    report += platform::SystemToUtf8(drive.root) + KindText(drive.kind);
    if (!drive.ready) {
      report += " 设备未准备好\r\n";
      continue;
    }
    char free_text[64];
    // Free space is printed with one decimal, for example "1.9", unlike the total's six
    // significant digits.
    std::snprintf(free_text, sizeof(free_text), "%2.1f", Megabytes(drive.free_bytes));
    report += "总大小:" + DefaultStreamNumber(Megabytes(drive.total_bytes)) + " MB\r\n";
    report += std::string("剩余:") + free_text + " MB\r\n";
  }
  return platform::Utf8ToSystem(report);
}

}  // namespace setting
